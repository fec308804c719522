/*
 * Computes centre points in screen coordinates by averaging opposite edges; integer division drops
 * the half, so edges at 100 and 301 give 200.
 */
#include "WindowPlace.h"

namespace testkit {

POINT WindowCentre(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT CentreOfOwnerOrScreen(HWND window) {
    if (HWND owner = GetWindow(window, GW_OWNER)) {
        return WindowCentre(owner);
    }
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

}  // namespace testkit
