#pragma once
// The style of a run of text, as style records hold it.
#include <cstdint>

namespace ebook {

// List types of TextStyle: three bullets, then the numbered kinds.
enum ListType : int {
    kListDisc = 0, kListCircle, kListSquare, kListCapitals, kListSmallLetters, kListCapitalRoman,
    kListSmallRoman, kListDecimal,
};

enum Alignment : std::int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
enum Underline : std::int32_t { kUnderlineNone = 0, kUnderlined = 1, kUnderlineLink = 2 };

struct TextStyle {
    std::int32_t alignment = kAlignLeft;
    std::int32_t heading = 0;
    std::int32_t size = 3;
    std::int32_t fixed = 0;
    std::int32_t bold = 0;
    std::int32_t underline = kUnderlineNone;
    std::int32_t italic = 0;
    std::int32_t strike = 0;
    std::int32_t subscript = 0;
    std::int32_t superscript = 0;
    std::int32_t indent = 0;
    // The first run of a list item, which carries the item's marker.
    std::int32_t marker = 0;
    std::int32_t listType = 0;
    std::uint16_t itemNumber = 0;
};

// The list type and number count only for a run that shows the marker.
bool SameStyle(const TextStyle& a, const TextStyle& b);

}  // namespace ebook
