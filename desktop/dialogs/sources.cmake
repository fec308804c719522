# The plug-in manager, select-user, preferences and About dialogs and the
# dropped-link download, built into desktop_core. The resource script goes
# into every program that links desktop_core: a resource object inside a
# static library would be dropped by the linker.
set(DIALOG_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AboutDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogTips.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrefsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SelectUserDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebDownload.cpp)
set(DIALOG_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/Dialogs.rc)
set(DIALOG_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
set(DIALOG_LIBS wininet shell32 comdlg32)

# The tests need desktop_core, which is defined after this file is read.
# A deferred call reads its arguments late: the path goes in as text.
cmake_language(EVAL CODE "cmake_language(DEFER CALL include [[${CMAKE_CURRENT_LIST_DIR}/tests/tests.cmake]])")
