/*
 * Makes one tool tip control owned by the dialog, so Windows destroys it along with the dialog,
 * and registers each tip on its control or on the dialog itself.
 */
#include "DialogTips.h"

#include <commctrl.h>

HWND CreateDialogTips(HWND dialog, const DialogTip* tips, int count) {
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!tip) {
        return nullptr;
    }
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1000);
    for (int i = 0; i < count; ++i) {
        HWND tool = tips[i].id ? GetDlgItem(dialog, tips[i].id) : dialog;
        TOOLINFOA info{};
        // The shorter structure size is accepted by old and new common controls alike; older ones
        // reject the full size.
        info.cbSize = TTTOOLINFOA_V1_SIZE;
        // With TTF_IDISHWND, uId holds a window handle rather than a control number.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = dialog;
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = const_cast<char*>(tips[i].text);
        SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
    SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    return tip;
}
