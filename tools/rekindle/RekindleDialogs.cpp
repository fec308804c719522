/*
 * Supplies the wait dialog, which draws its own icon while minimised, and a question dialog that
 * adds only its template. The icon loaded at construction serves both the minimised painting and
 * the drag icon query.
 */
#include "RekindleDialogs.h"

#include "resource.h"

CRestartWaitDlg::CRestartWaitDlg()
    : ui::Dialog(IDD_RESTART_WAIT), icon_(LoadIconA(ui::ResourceModule(), MAKEINTRESOURCEA(IDI_REKINDLE))) {}

bool CRestartWaitDlg::OnInit() {
    SetIcons(IDI_REKINDLE);
    return true;
}

bool CRestartWaitDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    if (message == WM_PAINT && IsIconic(Handle())) {
        PaintMinimised();
        result = TRUE;
        return true;
    }
    if (message == WM_QUERYDRAGICON) {
        result = reinterpret_cast<INT_PTR>(icon_);
        return true;
    }
    return false;
}

// A minimised window shows the icon in the middle of its client area.
void CRestartWaitDlg::PaintMinimised() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    SendMessageA(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(Handle(), &client);
    // Centres the icon, with the + 1 rounding an odd gap up: a client 35 wide and an icon 32 wide
    // give (3 + 1) / 2 = 2.
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon_);
    EndPaint(Handle(), &paint);
}

CStartHotSyncDlg::CStartHotSyncDlg() : ui::Dialog(IDD_START_HOTSYNC) {}
