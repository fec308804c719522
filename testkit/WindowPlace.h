#pragma once
// Where a window sits on the screen.
#include <windows.h>

namespace testkit {

POINT WindowCentre(HWND window);
// The centre of the window's owner, or of the screen's working area for a
// window without one: where a dialog opens.
POINT CentreOfOwnerOrScreen(HWND window);

}  // namespace testkit
