#pragma once
// Resource numbers HotSync Manager users and our tests rely on.

#define IDD_CONDUIT_PROGRESS 130
#define IDB_CONFIG_PICTURE_TOP 139
#define IDB_CONFIG_PICTURE_SIDE 142
#define IDD_CONDUIT_CONFIG 144

// Progress window controls.
#define IDC_OVERALL_BAR 1001
#define IDC_FILE_BAR 1014
#define IDC_FILE_NAME 1015
#define IDC_FILES_LEFT 1016
#define IDC_FILE_LABEL 1017
#define IDC_TITLE_LINE 1018
#define IDC_FILES_LEFT_LABEL 1019

// Configuration dialog controls.
#define IDC_ACTION_INSTALL 1031
#define IDC_SET_AS_DEFAULT 1036
#define IDC_ACTION_NOTHING 1038
#define IDC_ACTION_GROUP 1039

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
