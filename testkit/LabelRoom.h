#pragma once
// The room a label's text needs, drawn the way its control draws it in the
// control's own font, against the room the control gives it: static texts,
// and the text beside a check box or radio button.
#include <windows.h>

#include <optional>
#include <string>

namespace testkit {

struct LabelRoom {
    std::string text;
    SIZE needed;
    SIZE given;
    bool Fits() const { return needed.cx <= given.cx && needed.cy <= given.cy; }
};

// Nothing for a control that shows no label text (pictures, edits, push
// buttons, group boxes).
std::optional<LabelRoom> RoomOfLabel(HWND control);

}  // namespace testkit
