/*
 * Builds expected database bytes as strings, numbers high byte first, so a test can join up a
 * layout in file order.
 */
#pragma once
// Building expected database bytes in the tests, field by field.
#include <string>

namespace jconvtest {

inline std::string U16(unsigned v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
inline std::string U32(unsigned v) { return U16(v >> 16) + U16(v & 0xFFFF); }
inline std::string Zeros(std::size_t n) { return std::string(n, '\0'); }
// The text must not be longer than width, because the subtraction is unsigned.
inline std::string Padded(const std::string& text, std::size_t width) { return text + Zeros(width - text.size()); }
inline std::string Repeat(const std::string& text, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
}

}  // namespace jconvtest
