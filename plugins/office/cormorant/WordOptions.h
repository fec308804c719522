#pragma once
// "word.opt" beside cormorant.dll: byte 0 the valid flag, byte 1 Word's
// file-format code for the intermediate file.
#include <cstdint>

constexpr std::uint8_t kWordFormatText = 2;
constexpr std::uint8_t kWordFormatHtml = 8;

struct WordOptions {
    std::uint8_t valid = 0;
    std::uint8_t format = kWordFormatText;
};

// True on failure: the file is missing, or its valid flag is not 1 (then
// the flag is 0 and the format text). A file of one byte keeps the format
// text.
bool LoadWordOptions(WordOptions& options);
// Sets the valid flag and writes both bytes; true when the file could not
// be written.
bool SaveWordOptions(WordOptions& options);
