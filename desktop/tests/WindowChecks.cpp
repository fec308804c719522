#include "WindowChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Screenshot.h"

namespace {

BluePixels CountBlue(const testkit::ScreenPixels& image) {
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

// SendInput's absolute coordinates: 0 to 65536 across the primary screen,
// rounded up so that the pixel they map back to is the one meant.
LONG Normalised(LONG pixel, int screenSize) {
    return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screenSize - 1) / screenSize);
}

}  // namespace

BluePixels BlueOnScreen(HWND control) {
    HWND dialog = GetAncestor(control, GA_ROOT);
    SetForegroundWindow(dialog);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Wine copies a window's drawing to the screen a little later, later
    // still on a busy machine: the screen is read until the link shows.
    BluePixels blue;
    WaitUntil([&] {
        blue = CountBlue(testkit::CaptureWindow(control));
        return blue.count > 0;
    }, 5000);
    return blue;
}

bool MouseClick(HWND window) {
    POINT centre = WindowCentre(window);
    // Another window, of this program or of another one under test, may lie
    // over the spot for a while: a click then would be that window's.
    const HWND root = GetAncestor(window, GA_ROOT);
    if (!WaitUntil([&] { return GetAncestor(WindowFromPoint(centre), GA_ROOT) == root; })) {
        ADD_FAILURE() << "another window lay over the spot to click";
        return false;
    }
    SetCursorPos(centre.x, centre.y);
    // The press and the release carry the spot themselves. Wine places a
    // press at the cursor as it stands when the press is queued, and any of
    // its programs may still be reporting where the X pointer was before the
    // move (a window mapped under it, say): with the cursor pulled back there,
    // the press would land on whatever lies at that old spot.
    const LONG x = Normalised(centre.x, GetSystemMetrics(SM_CXSCREEN));
    const LONG y = Normalised(centre.y, GetSystemMetrics(SM_CYSCREEN));
    INPUT press[2] = {};
    for (INPUT& input : press) {
        input.type = INPUT_MOUSE;
        input.mi.dx = x;
        input.mi.dy = y;
    }
    press[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
    Sleep(300);  // time for a click that must be refused to have been refused
    return true;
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
