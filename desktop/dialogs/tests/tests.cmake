# Tests of the dialogs and the download, on real windows under Wine.
set(DIALOG_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})

ls_add_dll(zipplugin DEF dialogs/tests/plugins/ZipPlugin.def SOURCES ${DIALOG_TESTS_DIR}/plugins/ZipPlugin.cpp)
foreach(variant IN ITEMS alpha beta)
    ls_add_dll(listplugin_${variant} DEF dialogs/tests/plugins/ListPlugin.def
               SOURCES ${DIALOG_TESTS_DIR}/plugins/ListPlugin.cpp)
endforeach()
target_compile_definitions(listplugin_alpha PRIVATE TEST_PLUGIN_NAME="Alpha Lister" TEST_PLUGIN_VERSION="1.0")
target_compile_definitions(listplugin_beta PRIVATE TEST_PLUGIN_NAME="Alpha Lister" TEST_PLUGIN_VERSION="9.9")
foreach(plugin IN ITEMS zipplugin listplugin_alpha listplugin_beta)
    target_include_directories(${plugin} PRIVATE ${CMAKE_SOURCE_DIR}/host)
endforeach()

ls_add_test(dialogs_tests GUI LOCKS registry TIMEOUT 600
    SOURCES ${DIALOG_TESTS_DIR}/DialogFixture.cpp
            ${DIALOG_TESTS_DIR}/SmallDialogsTest.cpp
            ${DIALOG_TESTS_DIR}/PluginsDlgTest.cpp
            ${DIALOG_TESTS_DIR}/WebDownloadTest.cpp
            ${DIALOG_TESTS_DIR}/StartupSelectUserTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/ShellOpens.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/MainWindowRunner.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/WindowChecks.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/Lodestow.rc
            ${DIALOG_TESTS_DIR}/../Dialogs.rc
    LIBS desktop_core palmsim_core testkit shlwapi ws2_32 gdi32
    DEPENDS Lodestow shellrecorder userdata hsapi zipplugin listplugin_alpha listplugin_beta testconverter testnoconvert)
target_include_directories(dialogs_tests PRIVATE ${DIALOG_TESTS_DIR}/.. ${CMAKE_CURRENT_SOURCE_DIR}/tests)
