#pragma once
// A separator must not be a byte that the readers already give a meaning:
// a quote opens and closes values, CR and LF end rows, and NUL ends the
// text of a line. Whatever chose it (an options file, a dialog, the user's
// regional settings, a command line), such a byte reads as a comma.
#include <cstdint>

namespace csvcore {

constexpr std::uint8_t kDefaultSeparator = ',';

constexpr std::uint8_t UsableSeparator(std::uint8_t separator) {
    switch (separator) {
    case '"':
    case '\r':
    case '\n':
    case '\0': return kDefaultSeparator;
    default: return separator;
    }
}

constexpr char UsableSeparator(char separator) {
    return static_cast<char>(UsableSeparator(static_cast<std::uint8_t>(separator)));
}

}  // namespace csvcore
