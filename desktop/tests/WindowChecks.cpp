#include "WindowChecks.h"

#include <algorithm>

#include "Screenshot.h"

BluePixels BlueOnScreen(HWND control) {
    HWND dialog = GetAncestor(control, GA_ROOT);
    SetForegroundWindow(dialog);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);  // let the repaint reach the screen
    testkit::ScreenPixels image = testkit::CaptureWindow(control);
    BluePixels blue;
    for (int y = 0; y < image.height; ++y) {
        int run = 0;
        for (int x = 0; x < image.width; ++x) {
            bool isBlue = image.At(x, y) == 0x0000FF;
            run = isBlue ? run + 1 : 0;
            blue.count += isBlue ? 1 : 0;
            blue.longestRow = std::max(blue.longestRow, run);
        }
    }
    return blue;
}

void MouseClick(HWND window) {
    POINT centre = WindowCentre(window);
    // A window of another program under test may lie over the spot for a
    // while: a click then would be that window's, and this one's lost.
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    WaitUntil([&] {
        DWORD hitOwner = 0;
        GetWindowThreadProcessId(WindowFromPoint(centre), &hitOwner);
        return hitOwner == owner;
    });
    SetCursorPos(centre.x, centre.y);
    INPUT press[2] = {};
    press[0].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].type = INPUT_MOUSE;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
    Sleep(300);  // time for the click to be handled
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    for (DWORD start = GetTickCount(); !condition();) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(20);
    }
    return true;
}
