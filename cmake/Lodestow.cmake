# Build rules shared by every module.
#
#   ls_add_test(name SOURCES ... [LIBS ...] [GUI] [LOCKS ...] [TIMEOUT s])
#       A GoogleTest executable, run natively or under Wine. GUI tests get the
#       Xvfb display; LOCKS name ctest resource locks ("registry" for tests
#       that touch the Wine prefix's HKEY_CURRENT_USER).
#   ls_add_dll(name DEF file SOURCES ... [LIBS ...])
#       A shipped or test DLL with exactly the exports of its .def file.
#   ls_add_program(name SOURCES ... [LIBS ...] [GUI])
#   ls_check_binary(target [DEF file])
#       Adds the test that the built PE is 32-bit, needs no mingw runtime DLL
#       and exports exactly what its .def file promises.
#
# Configurations: "native" (portable code, sanitizers), "win32" (what we
# ship) and "win64" (the same sources, only to run the Windows tests where
# this machine cannot execute 32-bit code; see scripts/test).
#   ls_import_library(name DEF file)
#       An import library made with dlltool, for DLLs we link against by
#       ordinal without having their sources in this build.

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(LS_WIN32 ON)
else()
    set(LS_WIN32 OFF)
endif()

set(LS_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(LS_REPORT_DIR ${CMAKE_BINARY_DIR}/reports)
file(MAKE_DIRECTORY ${LS_REPORT_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${LS_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${LS_BIN_DIR})

if(LS_WIN32)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
    add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type)
    # Static runtime everywhere: HotSync Manager's process has no mingw DLLs.
    add_link_options(-static -static-libgcc -static-libstdc++)
else()
    add_compile_options(-Wall -Wextra -Wno-unused-parameter)
    # Off only for measuring speed (benchmarks in a Release build).
    option(LS_SANITIZE "Build the native configuration with ASan and UBSan" ON)
    if(LS_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                            -fno-omit-frame-pointer -g)
        add_link_options(-fsanitize=address,undefined)
    else()
        # Measured programs carry the C++ runtime as the Windows ones do: a
        # converter run once per file then spends no start-up binding it.
        add_link_options(-static-libstdc++ -static-libgcc)
    endif()
endif()

set(LS_SCRIPTS_DIR ${CMAKE_CURRENT_LIST_DIR}/../scripts)

# Paths handed to a program under Wine: the Z: drive maps the Unix root.
function(ls_host_path out path)
    if(LS_WIN32)
        set(${out} "Z:${path}" PARENT_SCOPE)
    else()
        set(${out} "${path}" PARENT_SCOPE)
    endif()
endfunction()

# Off in a Windows configuration whose tests this machine cannot run (the
# 32-bit one where 32-bit code cannot execute): its test programs are then
# defined but neither built nor registered.
option(LS_WINDOWS_TESTS "Build and register the Windows tests" ON)

function(ls_add_test name)
    cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LOCKS;DEPENDS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(LS_WIN32 AND NOT LS_WINDOWS_TESTS)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
        return()
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
    if(NOT T_SOURCES MATCHES "main\\.cpp")
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(LS_WIN32)
        set_target_properties(${name} PROPERTIES SUFFIX ".exe")
    endif()
    if(T_DEPENDS)
        add_dependencies(${name} ${T_DEPENDS})
    endif()
    ls_host_path(report ${LS_REPORT_DIR}/${name}.xml)
    add_test(NAME ${name} COMMAND ${name} --gtest_output=xml:${report}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_GUI)
        # Window tests share one screen and one foreground window, and Wine
        # lets any program take the foreground at any time: a window another
        # test shows takes it, and with it focus and mouse capture, between a
        # click's press and release, which then clicks nothing. A box of the
        # same title from another test would also answer a test's search.
        list(APPEND T_LOCKS screen)
        set_tests_properties(${name} PROPERTIES LABELS "gui")
    endif()
    if(T_LOCKS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
endfunction()

# 64-bit Windows has one calling convention and no "@N" name decorations,
# nor the leading underscore a decorated 32-bit name carries.
function(ls_def_for_target out def)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${def} text)
        string(REGEX REPLACE "_?([A-Za-z][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
        get_filename_component(base ${def} NAME)
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/x64-${base} "${text}")
        set(${out} ${CMAKE_CURRENT_BINARY_DIR}/x64-${base} PARENT_SCOPE)
    else()
        set(${out} ${CMAKE_CURRENT_SOURCE_DIR}/${def} PARENT_SCOPE)
    endif()
endfunction()

function(ls_add_dll name)
    cmake_parse_arguments(D "" "DEF" "SOURCES;LIBS" ${ARGN})
    ls_def_for_target(def ${D_DEF})
    add_library(${name} SHARED ${D_SOURCES} ${def})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
    target_link_libraries(${name} PRIVATE ${D_LIBS})
    set_property(TARGET ${name} PROPERTY LS_DEF_FILE ${CMAKE_CURRENT_SOURCE_DIR}/${D_DEF})
endfunction()

function(ls_add_program name)
    cmake_parse_arguments(P "GUI" "" "SOURCES;LIBS" ${ARGN})
    if(P_GUI)
        add_executable(${name} WIN32 ${P_SOURCES})
    else()
        add_executable(${name} ${P_SOURCES})
    endif()
    target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()

function(ls_check_binary target)
    # Only the 32-bit build is shipped, so only it is checked.
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
        return()
    endif()
    cmake_parse_arguments(C "" "DEF" "" ${ARGN})
    if(NOT C_DEF)
        get_property(C_DEF TARGET ${target} PROPERTY LS_DEF_FILE)
    endif()
    if(NOT C_DEF)
        set(C_DEF none)
    endif()
    add_test(NAME pe-${target}
             COMMAND python3 ${LS_SCRIPTS_DIR}/check-pe.py
                     --objdump ${CMAKE_OBJDUMP} --def ${C_DEF} $<TARGET_FILE:${target}>)
    set_tests_properties(pe-${target} PROPERTIES LABELS "pe")
endfunction()

function(ls_import_library name)
    cmake_parse_arguments(I "" "DEF" "" ${ARGN})
    ls_def_for_target(def ${I_DEF})
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
    add_custom_command(OUTPUT ${lib}
        COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-lib ${lib} --kill-at
        DEPENDS ${def} VERBATIM)
    add_custom_target(${name}_implib DEPENDS ${lib})
    add_library(${name}_import INTERFACE)
    add_dependencies(${name}_import ${name}_implib)
    target_link_libraries(${name}_import INTERFACE ${lib})
endfunction()

# Native only. A fuzz target is one file defining LLVMFuzzerTestOneInput.
# In the ordinary build it is a test that replays its seed corpus (every file
# of CORPUS) under the sanitizers; configured with clang and -DLS_FUZZ=ON it
# becomes a libFuzzer binary named fuzz-NAME instead.
option(LS_FUZZ "Build libFuzzer binaries (clang)" OFF)
if(LS_FUZZ AND NOT LS_WIN32)
    # libFuzzer steers by the edges it sees: the code under test, in every
    # library a target links, carries the coverage instrumentation; only the
    # harnesses bring libFuzzer's own main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
function(ls_add_fuzzer name)
    if(LS_WIN32)
        return()
    endif()
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(LS_FUZZ)
        add_executable(fuzz-${name} ${F_SOURCES})
        target_compile_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz-${name} PRIVATE ${F_LIBS})
        # scripts/fuzz finds every target and its seeds in one list.
        set_property(GLOBAL APPEND PROPERTY LS_FUZZ_TARGETS
                     "$<TARGET_FILE:fuzz-${name}>\t${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS}")
    else()
        add_executable(fuzz-replay-${name} ${F_SOURCES} ${LS_SCRIPTS_DIR}/../cmake/fuzz_replay_main.cpp)
        target_link_libraries(fuzz-replay-${name} PRIVATE ${F_LIBS})
        add_test(NAME fuzz-replay-${name} COMMAND fuzz-replay-${name} ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
    endif()
endfunction()

function(ls_write_fuzz_targets)
    get_property(targets GLOBAL PROPERTY LS_FUZZ_TARGETS)
    list(JOIN targets "\n" lines)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.tsv CONTENT "${lines}\n")
endfunction()
if(LS_FUZZ AND NOT LS_WIN32)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ls_write_fuzz_targets)
endif()

# Native only, never run by the tests: Google Benchmark programs.
function(ls_add_benchmark name)
    if(LS_WIN32)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        return()
    endif()
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
