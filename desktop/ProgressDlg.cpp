/*
 * Shows progress from inside work that keeps its thread busy, so it paints and pumps messages
 * itself instead of waiting for a message loop. Create comes first, then Start sets the total and
 * shows the parts, and each Step moves the bar until the last one hides them. SetStageLabel can
 * change the label at any time in between.
 */
#include "ProgressDlg.h"

#include "resource.h"

#include <commctrl.h>

#include <algorithm>

CLSProgressDlg::CLSProgressDlg(HWND parent) : Dialog(IDD_PROGRESS), parent_(parent) {}

bool CLSProgressDlg::Create() {
    return CreateModeless(parent_);
}

bool CLSProgressDlg::OnInit() {
    // Over the main window when it is open, even where it is not the
    // owner; elsewhere it stays centred like every dialog.
    if (HWND main = FindWindowA(nullptr, "Lodestow")) {
        CenterOver(main);
    }
    return true;
}

// RDW_UPDATENOW paints before the call returns; a plain invalidation would wait for a message loop
// that may not run until the work is over.
void CLSProgressDlg::RedrawNow(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CLSProgressDlg::ShowParts(bool show) {
    ShowItem(IDC_PROGRESS_STAGE, show);
    ShowItem(IDC_PROGRESS_FILE, show);
    ShowItem(IDC_PROGRESS_BAR, show);
    RedrawNow(Item(IDC_PROGRESS_STAGE));
    RedrawNow(Handle());
    InvalidateRect(Handle(), nullptr, TRUE);
}

void CLSProgressDlg::SetStageLabel(const std::string& text) {
    SetText(IDC_PROGRESS_STAGE, text);
    ShowItem(IDC_PROGRESS_STAGE, true);
    RedrawNow(Item(IDC_PROGRESS_STAGE));
    InvalidateRect(Handle(), nullptr, TRUE);
}

void CLSProgressDlg::Start(int total, const std::string& text) {
    SetText(IDC_PROGRESS_FILE, text);
    // The bar's range message carries 16 bits.
    int range = std::clamp(total, 0, 0xFFFF);
    // The low word is the minimum and the high word the maximum: a total of 70000 gives a bar of 0
    // to 65535, while total_ below keeps 70000.
    SendDlgItemMessageA(Handle(), IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, range));
    SendDlgItemMessageA(Handle(), IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    ShowParts(true);
    total_ = total;
    count_ = 0;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void CLSProgressDlg::Step() {
    MSG message;
    // Only messages for this window and its children are taken. Input for other windows stays
    // queued, so no command there can start in the middle of the work.
    while (PeekMessageA(&message, Handle(), 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // With a total of 3, two steps move the bar to 1 and 2 and the third hides the parts. A total
    // of 0 never matches, so the parts then stay visible.
    if (count_ + 1 == total_) {
        ShowParts(false);
        return;
    }
    ++count_;
    SendDlgItemMessageA(Handle(), IDC_PROGRESS_BAR, PBM_DELTAPOS, 1, 0);
}
