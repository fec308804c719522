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
