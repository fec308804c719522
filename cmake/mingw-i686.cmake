# 32-bit Windows binaries with the posix thread model, so std::thread and
# std::mutex work, linked so that no mingw runtime DLL is needed at run time.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT LS_MINGW_PREFIX)
    set(CMAKE_SYSTEM_PROCESSOR i686)
    set(LS_MINGW_PREFIX i686-w64-mingw32)
endif()
set(CMAKE_C_COMPILER ${LS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LS_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${LS_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${LS_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${LS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test executables run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-exec)
