#pragma once
// The tool tips of Lodestow's dialogs: one control per dialog, a 1000 ms
// delay. Tools subclass their windows, so no message relay is needed.
#include <windows.h>

struct DialogTip {
    int id;  // 0: the dialog itself
    const char* text;
};

// Null when the control cannot be made; the dialog goes on without tips.
HWND CreateDialogTips(HWND dialog, const DialogTip* tips, int count);
