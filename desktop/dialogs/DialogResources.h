#pragma once
// Resource ids of Lodestow's smaller dialogs. The numbers are fixed: other
// programs and tests find these windows and controls by them.
#define IDD_ABOUT 100
#define IDD_SELECT_USER 131
#define IDD_PLUGINS 132
#define IDD_PREFS 135

// About box.
#define IDC_ABOUT_VERSION 1006
#define IDC_ABOUT_LINK 1016

// Select-user dialog.
#define IDC_SELECT_USER_COMBO 1003
#define IDC_SELECT_USER_VERSION 1006

// Plug-in manager.
#define IDC_PLUGINS_ADD 1002
#define IDC_PLUGINS_REMOVE 1004
#define IDC_PLUGINS_ICON 1007
#define IDC_PLUGINS_LIST 1008
#define IDC_PLUGINS_CONFIGURE 1010
#define IDC_PLUGINS_HELP 1012
#define IDC_PLUGINS_LINK 1016

// Preferences dialog.
#define IDC_PREFS_MODE 1025
