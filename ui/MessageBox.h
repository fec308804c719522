#pragma once
// The program's message boxes. Most have no owner window: the program may
// report from any point, with or without a window of its own open. A box
// about a dialog's own content is owned by that dialog, so that nothing in
// the dialog can be clicked while the box waits for its answer.
#include <windows.h>

#include <string>

namespace ui {

// printf-style formatting into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A box with its own title; returns the button pressed (IDOK, IDYES, ...).
int ShowMessage(const std::string& text, const std::string& title, UINT flags);
// The same, owned by a window, which stays disabled while the box is open.
int ShowMessage(HWND owner, const std::string& text, const std::string& title, UINT flags);
// A box titled with the program's name (SetProgramTitle).
int ShowMessage(const std::string& text, UINT flags);
// The same, owned by a window.
int ShowMessage(HWND owner, const std::string& text, UINT flags);
void SetProgramTitle(const std::string& title);

}  // namespace ui
