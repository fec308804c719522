#include "ConversionProgress.h"

namespace {
CLSProgressDlg* g_progress = nullptr;
}

CLSProgressDlg* GetProgressDialog() {
    if (!g_progress) {
        auto* dialog = new CLSProgressDlg(GetDesktopWindow());
        if (!dialog->Create()) {
            delete dialog;
            return nullptr;
        }
        dialog->ShowParts(false);
        g_progress = dialog;
    }
    return g_progress;
}

void DestroyProgressDialog(CLSProgressDlg** dialog) {
    if (dialog && *dialog) {
        delete *dialog;
        *dialog = nullptr;
    }
}

void DestroyConversionProgress() {
    DestroyProgressDialog(&g_progress);
}

// Called from inside a plug-in: nothing may escape, and the result is
// always false because the desktop program never asks a plug-in to stop.
extern "C" int LS_PLUGIN_CALL ConversionProgress(int step, int total, const char* text) {
    try {
        CLSProgressDlg* dialog = GetProgressDialog();
        if (!dialog) {
            return 0;
        }
        if (step == -1) {
            dialog->SetStageLabel("Converting");
            dialog->Start(total, text ? text : "");
            dialog->ShowParts(true);
            ShowWindow(dialog->Handle(), SW_SHOW);
        } else {
            dialog->Step();
        }
    } catch (...) {
    }
    return 0;
}
