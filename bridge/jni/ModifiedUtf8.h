#pragma once
// Java hands strings to native code in its modified UTF-8: U+0000 is the
// two bytes C0 80, and a character beyond U+FFFF is its two UTF-16
// surrogates, each written as a three-byte sequence.
#include <string>
#include <string_view>

// The UTF-16 code units of the NUL-terminated text; false, out undefined,
// on a sequence modified UTF-8 never produces (a stray continuation byte,
// a cut sequence, an overlong form other than C0 80, a four-byte form).
bool DecodeModifiedUtf8(std::string_view text, std::u16string& out);
