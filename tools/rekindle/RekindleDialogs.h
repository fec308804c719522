#pragma once
// rekindle's two windows: the wait window shown while HotSync Manager is
// restarted, and the question put when it is not running.
#include <windows.h>

#include "Dialog.h"

class CRestartWaitDlg : public ui::Dialog {
public:
    CRestartWaitDlg();

protected:
    bool OnInit() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void PaintMinimised();

    HICON icon_;
};

// "Yes" ends it with IDOK, "No" with IDCANCEL.
class CStartHotSyncDlg : public ui::Dialog {
public:
    CStartHotSyncDlg();
};
