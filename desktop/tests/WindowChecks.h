#pragma once
// What the window tests look at on the screen (where a dialog sits, how a
// link button is drawn) and the mouse they click with.
#include <windows.h>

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
void MouseClick(HWND window);
