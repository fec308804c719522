#pragma once
// Resource ids of Lodestow.exe. The numbers are fixed: other programs and
// the dialogs' own code find windows and controls by them.
#define IDI_LODESTOW 128

#define IDD_PROGRESS 133
#define IDC_PROGRESS_BAR 1021
#define IDC_PROGRESS_FILE 1022
#define IDC_PROGRESS_STAGE 1023

// System menu entries of the main window and the plug-in manager.
#define IDS_ABOUT_MENU 101
#define IDS_PLUGIN_FOLDER_MENU 102
#define IDS_INSTALL_FOLDER_MENU 103
#define IDS_PREFERENCES_MENU 104

// The main window.
#define IDD_MAIN 102
#define IDC_INSTALL_LIST 1001
#define IDC_ADD 1002
#define IDC_USER_COMBO 1003
#define IDC_REMOVE 1004
#define IDC_QUESTION_ICON 1007
#define IDC_PLUGINS 1008
#define IDC_PRODUCT_LINK 1016
#define IDC_PLATFORM_LINK 1017
#define IDC_MEMORY 1037
#define IDC_MEMORY_LABEL 1038
#define IDC_HELP_BUTTON 57670

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
