#pragma once
// Resource ids of rekindle.exe.
#define IDI_REKINDLE 128
#define IDD_RESTART_WAIT 102
#define IDD_START_HOTSYNC 129
#define IDC_RESTART_TEXT 1000
#define IDC_START_TEXT 1001
