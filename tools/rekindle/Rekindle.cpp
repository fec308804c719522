// rekindle restarts HotSync Manager, so that a changed install conduit is
// loaded; when HotSync Manager is not running it offers to start it.
#include <windows.h>

#include "HotSyncRestart.h"
#include "RekindleDialogs.h"

namespace {

class CRekindleApp {
public:
    // The whole run: the program ends when it returns.
    void InitInstance() {
        CRestartWaitDlg wait;
        wait.CreateModeless(nullptr);
        if (RestartHotSync()) {
            for (int starts = 0; !IsHotSyncRunning() && starts < kMaxStarts; ++starts) {
                StartHotSync();
                WaitAnsweringMessages(kStartWaitMs);
            }
            WaitAnsweringMessages(kStartWaitMs);
            wait.DestroyWindow();
            return;
        }
        // A HotSync Manager that refused to quit, or whose path is unknown,
        // is still running: asking to start it would start a second one.
        if (IsHotSyncRunning()) {
            wait.DestroyWindow();
            return;
        }
        CStartHotSyncDlg question;
        wait.DestroyWindow();
        if (question.DoModal(nullptr) == IDOK) {
            StartHotSync();
            WaitAnsweringMessages(kStartWaitMs);
        }
    }
};

CRekindleApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        theApp.InitInstance();
    } catch (...) {
        return 1;
    }
    return 0;
}
