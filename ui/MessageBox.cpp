/*
 * Formats text and shows message boxes: the ShowMessage overloads fill in what is missing, no
 * owner or the shared program title, and end in the one MessageBoxA call.
 */
#include "MessageBox.h"

#include <cstdarg>
#include <cstdio>

namespace ui {

namespace {
std::string g_programTitle;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it gets a copy and the writing pass gets the
    // original.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // Room for the NUL vsnprintf writes: "%d" with 42 gives length 2, so 3 bytes, then cut
        // back to 2.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

int ShowMessage(const std::string& text, const std::string& title, UINT flags) {
    return ShowMessage(nullptr, text, title, flags);
}

int ShowMessage(HWND owner, const std::string& text, const std::string& title, UINT flags) {
    return MessageBoxA(owner, text.c_str(), title.c_str(), flags);
}

int ShowMessage(const std::string& text, UINT flags) {
    return ShowMessage(nullptr, text, flags);
}

int ShowMessage(HWND owner, const std::string& text, UINT flags) {
    return ShowMessage(owner, text, g_programTitle, flags);
}

void SetProgramTitle(const std::string& title) {
    g_programTitle = title;
}

}  // namespace ui
