#pragma once
#include <cstdint>

#include "Dialog.h"

namespace gannet {

// The conduit's own modeless window during a HotSync run: a title line, the
// overall part (files left and a bar) and the per-file part (a label, the
// item in work and a bar).
class CConduitProgressDlg : public ui::Dialog {
public:
    CConduitProgressDlg();

    void SetTitle(const char* text);
    void ShowOverallPart(bool show);
    void ShowFilePart(bool show);
    void StartOverall(int32_t total);
    void NextFile();
    void StartFile(int32_t total, const char* text);
    void StepFile();
    void SetLabel(const char* text);

private:
    void ShowControl(int id, bool show);
    void BringToTop();

    int32_t overallTotal_ = 0;
    int32_t overallDone_ = 0;
    int32_t fileTotal_ = 0;
    int32_t fileCount_ = 0;
};

// The run's one window, created and shown on first use; never null.
CConduitProgressDlg* GetProgressWindow();
// The window of this run, or null when nothing created it yet.
CConduitProgressDlg* ExistingProgressWindow();
void DestroyProgressWindow();

}  // namespace gannet
