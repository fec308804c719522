/*
 * Fills in the version text when the box opens and drives its owner-drawn link button: a click
 * opens the link and WM_DRAWITEM paints it. Other commands and messages are returned as not
 * handled.
 */
#include "AboutDlg.h"

#include "DialogResources.h"
#include "LinkButton.h"

CLSAboutDlg::CLSAboutDlg() : Dialog(IDD_ABOUT), version_("1.51") {}

bool CLSAboutDlg::OnInit() {
    SetText(IDC_ABOUT_VERSION, version_);
    return true;
}

bool CLSAboutDlg::OnCommand(int id, int code, HWND) {
    if (id != IDC_ABOUT_LINK || code != BN_CLICKED) {
        return false;
    }
    OpenLinkButton(Handle(), IDC_ABOUT_LINK);
    return true;
}

bool CLSAboutDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    if (message != WM_DRAWITEM) {
        return false;
    }
    if (wParam == IDC_ABOUT_LINK) {
        DrawLinkButton(Handle(), IDC_ABOUT_LINK, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    }
    // TRUE tells Windows the item was drawn; the message ends here whichever control sent it.
    result = TRUE;
    return true;
}
