#pragma once
// What the window tests look at on the screen (where a dialog sits, how a
// link button is drawn, where the keyboard is), the mouse they click with
// and how they wait for a window to get somewhere.
#include <windows.h>

#include <functional>

#include "WindowPlace.h"

using testkit::CentreOfOwnerOrScreen;
using testkit::WindowCentre;

// The pure blue (0, 0, 255) that link buttons draw in, as it reached the
// screen inside the control.
struct BluePixels {
    int count = 0;
    int longestRow = 0;  // the longest unbroken run of them in one row: the underline
};
BluePixels BlueOnScreen(HWND control);

// A press of the left mouse button in the middle of a window, as the
// person's hand gives it: it reaches the window only if it can be clicked.
// Waits until no other window lies over the spot; false (and a test
// failure) when one stays there.
bool MouseClick(HWND window);

// The window that has the keyboard on the thread of the given window.
HWND FocusOf(HWND window);

// Polls the condition until it holds; false when the time ran out first.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);
