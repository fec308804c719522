/*
 * Shows how far a HotSync run has got, in one window shared through g_window. GetProgressWindow
 * creates that window on first use and DestroyProgressWindow ends it, after which the next
 * GetProgressWindow builds a new one. A caller sets the title, which hides both parts, then calls
 * StartOverall with the number of files. For each file it calls NextFile, then StartFile with a
 * step count and StepFile for the steps.
 */
#include "ConduitProgressDlg.h"

#include <commctrl.h>

#include <cstdio>
#include <memory>

#include "resource.h"

namespace gannet {

namespace {

std::unique_ptr<CConduitProgressDlg> g_window;

}  // namespace

CConduitProgressDlg::CConduitProgressDlg() : ui::Dialog(IDD_CONDUIT_PROGRESS) {}

void CConduitProgressDlg::ShowControl(int id, bool show) {
    ShowItem(id, show);
    // Paints the control at once instead of waiting for a message loop to deliver the next
    // WM_PAINT.
    UpdateWindow(Item(id));
}

// The window stays above HotSync Manager's own progress window.
void CConduitProgressDlg::BringToTop() { BringWindowToTop(Handle()); }

void CConduitProgressDlg::SetTitle(const char* text) {
    ShowOverallPart(false);
    ShowFilePart(false);
    SetText(IDC_TITLE_LINE, text);
    BringToTop();
}

void CConduitProgressDlg::ShowOverallPart(bool show) {
    ShowControl(IDC_FILES_LEFT_LABEL, show);
    ShowControl(IDC_FILES_LEFT, show);
    ShowControl(IDC_OVERALL_BAR, show);
}

void CConduitProgressDlg::ShowFilePart(bool show) {
    ShowControl(IDC_FILE_NAME, show);
    ShowControl(IDC_FILE_LABEL, show);
    ShowControl(IDC_FILE_BAR, show);
    BringToTop();
}

// Progress bars of this window take 16-bit ranges.
void CConduitProgressDlg::StartOverall(int32_t total) {
    SendDlgItemMessageA(Handle(), IDC_OVERALL_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, total));
    SendDlgItemMessageA(Handle(), IDC_OVERALL_BAR, PBM_SETPOS, 0, 0);
    SendDlgItemMessageA(Handle(), IDC_FILE_BAR, PBM_SETPOS, 0, 0);
    overallTotal_ = total;
    overallDone_ = 0;
    ShowOverallPart(true);
    ShowFilePart(false);
    BringToTop();
    UpdateWindow(Item(IDC_OVERALL_BAR));
}

void CConduitProgressDlg::NextFile() {
    // After StartOverall(5) the first call shows 4 files left, so the number excludes the file now
    // starting.
    ++overallDone_;
    char left[16];
    std::snprintf(left, sizeof left, "%ld", static_cast<long>(overallTotal_ - overallDone_));
    SetText(IDC_FILES_LEFT, left);
    SendDlgItemMessageA(Handle(), IDC_OVERALL_BAR, PBM_DELTAPOS, 1, 0);
    ShowFilePart(false);
    BringToTop();
}

void CConduitProgressDlg::StartFile(int32_t total, const char* text) {
    SetText(IDC_FILE_NAME, text);
    SendDlgItemMessageA(Handle(), IDC_FILE_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, total));
    SendDlgItemMessageA(Handle(), IDC_FILE_BAR, PBM_SETPOS, 0, 0);
    ShowFilePart(true);
    fileTotal_ = total;
    fileCount_ = 0;
    BringToTop();
}

void CConduitProgressDlg::StepFile() {
    // The last step hides the per-file part instead of filling the bar: with a total of 3, two
    // calls move the bar and the third hides it.
    if (fileCount_ + 1 == fileTotal_) {
        ShowFilePart(false);
    } else {
        ++fileCount_;
        SendDlgItemMessageA(Handle(), IDC_FILE_BAR, PBM_DELTAPOS, 1, 0);
    }
    BringToTop();
}

void CConduitProgressDlg::SetLabel(const char* text) {
    SetText(IDC_FILE_LABEL, text);
    BringToTop();
}

CConduitProgressDlg* GetProgressWindow() {
    if (g_window) return g_window.get();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    g_window = std::make_unique<CConduitProgressDlg>();
    // Without a window every call below is a harmless no-op, so the run goes on.
    g_window->CreateModeless(GetDesktopWindow());
    g_window->ShowOverallPart(false);
    g_window->ShowFilePart(false);
    ShowWindow(g_window->Handle(), SW_SHOW);
    UpdateWindow(g_window->Handle());
    return g_window.get();
}

CConduitProgressDlg* ExistingProgressWindow() { return g_window.get(); }

void DestroyProgressWindow() {
    if (!g_window) return;
    // The window goes first, while its C++ object still exists to handle the messages sent during
    // destruction.
    g_window->DestroyWindow();
    g_window.reset();
}

}  // namespace gannet
