#pragma once
// The modeless window that shows the progress of one conversion or download.
#include "Dialog.h"

#include <string>

class CLSProgressDlg : public ui::Dialog {
public:
    explicit CLSProgressDlg(HWND parent = nullptr);
    // Makes the window, modeless, over the parent given at construction.
    bool Create();

    // Shows or hides the stage label, the file text and the bar.
    void ShowParts(bool show);
    void SetStageLabel(const std::string& text);
    void Start(int total, const std::string& text);
    // One step done; lets the window repaint first, since a conversion keeps
    // the thread from its message loop.
    void Step();

protected:
    bool OnInit() override;

private:
    void RedrawNow(HWND window);

    HWND parent_;
    int total_ = 0;
    int count_ = 0;
};
