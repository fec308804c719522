# The plug-in manager, select-user, preferences and About dialogs and the
# dropped-link download. Read by desktop/CMakeLists.txt once desktop_core
# exists: the sources go into desktop_core, the resource script into each
# program that shows the windows.
set(LS_DIALOG_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AboutDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogTips.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrefsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SelectUserDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebDownload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Dialogs.rc)
target_link_libraries(desktop_core PUBLIC wininet)

# The tests need targets defined further down; a deferred call reads its
# arguments late, so the path goes in as text.
cmake_language(EVAL CODE "cmake_language(DEFER CALL include [[${CMAKE_CURRENT_LIST_DIR}/tests/tests.cmake]])")
