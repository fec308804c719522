/*
 * Runs the main dialog's modal loop on a second thread, leaving the caller free to drive it. Open
 * starts that thread and finds the window by its title. Close cancels what the window still has
 * open, posts the button's command and joins the thread.
 */
#include "MainWindowRunner.h"

#include <ole2.h>

#include "MainDlg.h"
#include "WindowDriver.h"

MainWindowRunner::~MainWindowRunner() {
    // Destroying a thread object that is still joinable would terminate the test program.
    if (IsOpen()) {
        Close(IDCANCEL);
    }
}

HWND MainWindowRunner::Open(int userIndex) {
    thread_ = std::thread([userIndex] {
        OleInitialize(nullptr);
        {
            // The inner scope destroys the dialog before OleUninitialize runs.
            CLSMainDlg dialog;
            if (userIndex != -1) {
                dialog.SetUser(userIndex);
            }
            dialog.DoModal(nullptr);
        }
        OleUninitialize();
    });
    window_ = testkit::WaitForWindow("Lodestow");
    return window_;
}

namespace {

// A dialog or message box the window still runs would keep its modal loop
// going: each is cancelled first.
BOOL CALLBACK CancelOtherWindow(HWND window, LPARAM mainWindow) {
    if (window != reinterpret_cast<HWND>(mainWindow) && IsWindowVisible(window)) {
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
}

}  // namespace

void MainWindowRunner::Close(int button) {
    DWORD thread = GetWindowThreadProcessId(window_, nullptr);
    // Tries for about five seconds, 50 times 100 ms, as one popup may close only after another.
    // GetLastActivePopup gives the window itself once none is left.
    for (int i = 0; i < 50 && EnumThreadWindows(thread, &CancelOtherWindow, reinterpret_cast<LPARAM>(window_)) &&
                    GetLastActivePopup(window_) != window_;
         ++i) {
        Sleep(100);
    }
    PostMessageA(window_, WM_COMMAND, button, 0);
    thread_.join();
}
