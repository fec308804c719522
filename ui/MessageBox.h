#pragma once
// The program's message boxes. They have no owner window: the program may
// report from any point, with or without a window of its own open.
#include <windows.h>

#include <string>

namespace ui {

// printf-style formatting into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A box with its own title; returns the button pressed (IDOK, IDYES, ...).
int ShowMessage(const std::string& text, const std::string& title, UINT flags);
// A box titled with the program's name (SetProgramTitle).
int ShowMessage(const std::string& text, UINT flags);
void SetProgramTitle(const std::string& title);

}  // namespace ui
