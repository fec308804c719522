#pragma once
// A tool tip control for a dialog. Tools are added with TTF_SUBCLASS, so the
// control watches the mouse over them itself and no message loop has to
// relay messages to it (a modal dialog's loop is Windows' own).
#include <windows.h>

namespace ui {

class ToolTip {
public:
    ToolTip() = default;
    ~ToolTip() { Destroy(); }
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;

    // False when the control could not be made: the window then has no tips.
    bool Create(HWND owner, int delayMs);
    // A tip for a child control, or for the owner window itself.
    void AddTool(HWND tool, const char* text);
    void Activate(bool active);
    void Destroy();
    HWND Handle() const { return window_; }

private:
    HWND owner_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace ui
