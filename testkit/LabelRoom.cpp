/*
 * Measures a label's text against the space its control offers. The window class and style decide
 * whether a control counts as a label and how its text wraps; DrawText then calculates the text's
 * rectangle without drawing it. The offered space is the client area, less the mark and gap on a
 * check box or radio button.
 */
#include "LabelRoom.h"

namespace testkit {
namespace {

std::string ClassOf(HWND control) {
    char name[32] = {};
    GetClassNameA(control, name, sizeof name);
    return name;
}

bool IsTextStatic(LONG style) {
    // The type is a number in the low style bits, not a set of flags, so it is masked and compared
    // whole.
    switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        return true;
    default:
        return false;
    }
}

bool IsCheckOrRadio(LONG style) {
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

SIZE Measure(HWND control, const std::string& text, int width, UINT flags) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT room{0, 0, width, 0};
    // A single line widens the rectangle to fit the text, while word breaking keeps the width
    // where it can and adds height.
    DrawTextA(dc, text.c_str(), -1, &room, flags | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {room.right - room.left, room.bottom - room.top};
}

// The box and the gap before the text: half a digit's width, as buttons
// draw it.
int CheckMarkRoom(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    INT digit = 0;
    GetCharWidth32A(dc, '0', '0', &digit);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return GetSystemMetrics(SM_CXMENUCHECK) + digit / 2;
}

}  // namespace

std::optional<LabelRoom> RoomOfLabel(HWND control) {
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    const std::string kind = ClassOf(control);
    const bool label = lstrcmpiA(kind.c_str(), "Static") == 0 && IsTextStatic(style);
    const bool check = lstrcmpiA(kind.c_str(), "Button") == 0 && IsCheckOrRadio(style);
    if (!label && !check) return std::nullopt;
    LabelRoom room;
    const int length = GetWindowTextLengthA(control);
    // The extra character takes the terminating NUL; the second resize cuts the string to the
    // characters copied.
    room.text.resize(static_cast<std::size_t>(length) + 1);
    room.text.resize(static_cast<std::size_t>(GetWindowTextA(control, room.text.data(), length + 1)));
    RECT client{};
    GetClientRect(control, &client);
    room.given = {client.right, client.bottom};
    UINT flags = DT_EXPANDTABS;
    if (label) {
        const LONG type = style & SS_TYPEMASK;
        flags |= (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
        if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
    } else {
        flags |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        // Taken off before measuring, so that wrapping uses the reduced width: with a 13-pixel
        // mark and a 7-pixel digit, 100 becomes 84.
        room.given.cx -= CheckMarkRoom(control);
    }
    room.needed = room.text.empty() ? SIZE{0, 0} : Measure(control, room.text, room.given.cx, flags);
    return room;
}

}  // namespace testkit
