/*
 * Wraps one tooltip window for an owner: a successful Create must come before AddTool or Activate,
 * which do nothing while there is no window.
 */
#include "ToolTip.h"

#include <commctrl.h>

namespace ui {

bool ToolTip::Create(HWND owner, int delayMs) {
    // A repeated Create drops the earlier window and its tools, so only one handle is held.
    Destroy();
    owner_ = owner;
    window_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
    if (!window_) {
        return false;
    }
    // The automatic setting derives the other delays: 500 ms gives 5000 ms on display and 100 ms
    // between tools.
    SendMessageA(window_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(delayMs, 0));
    return true;
}

void ToolTip::AddTool(HWND tool, const char* text) {
    if (!window_ || !tool) {
        return;
    }
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    // TTF_IDISHWND makes uId a window handle instead of a number.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = owner_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<char*>(text);
    SendMessageA(window_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void ToolTip::Activate(bool active) {
    if (window_) {
        SendMessageA(window_, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
    }
}

void ToolTip::Destroy() {
    if (window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

}  // namespace ui
