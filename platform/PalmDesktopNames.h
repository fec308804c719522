#pragma once
// Names by which programs find Palm Desktop's settings and HotSync Manager's
// windows.

// Under HKEY_CURRENT_USER.
#define PALM_KEY_DESKTOP "Software\\U.S. Robotics\\Pilot Desktop"
#define PALM_KEY_HOTSYNC PALM_KEY_DESKTOP "\\HotSync Manager"
#define PALM_KEY_INSTALL_CONDUIT PALM_KEY_HOTSYNC "\\InstallConduit1"
#define PALM_KEY_INSTALL_TOOL PALM_KEY_DESKTOP "\\Application2"
#define PALM_VALUE_MODULE "Module"
#define PALM_VALUE_DIRECTORY "Directory"
#define PALM_VALUE_BACKUP_CONDUIT "BackupConduit"
#define PALM_VALUE_INSTALL_FORMAT "Install%ld"  // per user id, DWORD 1: files wait

// HotSync Manager's main window class, and its window that exists while a
// HotSync operation runs.
#define HOTSYNC_WINDOW_CLASS "KittyHawk"
#define HOTSYNC_PROGRESS_TITLE "HotSync Progress"
// Sent to the main window with wParam 1 and lParam 0: asks HotSync Manager
// to quit; nonzero when it will.
#define HOTSYNC_MSG_QUIT 0xBEC5
