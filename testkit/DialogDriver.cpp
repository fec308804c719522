/*
 * Lets a test operate a modal dialog that would otherwise block its own thread. A helper thread
 * polls for the window by title and runs the test's actions, while the calling thread stays in the
 * modal call and is joined afterwards.
 */
#include "DialogDriver.h"

#include <gtest/gtest.h>

#include <thread>

#include "WindowDriver.h"

namespace testkit {

void DriveDialog(const std::string& title, const std::function<void(HWND)>& actions,
                 const std::function<void()>& runModal) {
    std::thread driver([&] {
        HWND dialog = WaitForWindow(title);
        if (!dialog) {
            ADD_FAILURE() << "no window \"" << title << "\"";
            return;
        }
        actions(dialog);
        // The actions may already have closed the dialog.
        if (IsWindow(dialog)) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    runModal();
    driver.join();
}

void Click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PickComboEntry(HWND dialog, int id, int index) {
    // CB_SETCURSEL does not make the combo notify its parent, so the notification is sent
    // separately.
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string ComboText(HWND dialog, int id) {
    LRESULT selected = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) {
        return {};
    }
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace testkit
