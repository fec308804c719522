/*
 * Sends a tag to the handler of its element family and holds small helpers for the handlers. A
 * table indexed by tag id is filled from HandlerOf at load time, and HandleTag looks the id up
 * there and returns the handler's answer. A tag without a handler changes nothing and parsing goes
 * on.
 */
#include "ElementHandlers.h"

#include <algorithm>
#include <array>

#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

ElementHandler HandlerOf(int id) {
    // The style lookups come first, so an id they know never reaches the switch. The heading test
    // needs the ids from kTagH1 to kTagH6 to be consecutive.
    if (InlineStyleOf(id) >= 0) return TextStyleElement;
    if (ListStyleOf(id) >= 0) return ListElement;
    if (id >= kTagH1 && id <= kTagH6) return BlockElement;
    switch (id) {
    case kTagFont:
    case kTagBaseFont:
        return TextStyleElement;
    case kTagAddress:
    case kTagCenter:
    case kTagBlockQuote:
    case kTagDiv:
    case kTagP:
    case kTagPre:
    case kTagXmp:
    case kTagPlainText:
    case kTagBr:
    case kTagHr:
        return BlockElement;
    case kTagLi:
    case kTagDl:
    case kTagDt:
    case kTagDd:
        return ListElement;
    case kTagTable:
    case kTagTr:
    case kTagTd:
    case kTagTh:
        return TableElement;
    case kTagA:
        return AnchorElement;
    case kTagBase:
    case kTagXLeafton:
        return LinkElement;
    case kTagImg:
    case kTagImage:
        return ImageElement;
    case kTagHead:
    case kTagBody:
    case kTagTitle:
    case kTagFrameSet:
    case kTagComment:
        return DocumentElement;
    case kTagApplet:
    case kTagScript:
    case kTagServer:
    case kTagStyle:
    case kTagNoFrames:
        return SkippedElement;
    default:
        return nullptr;
    }
}

// Every tag is handed on: each element's family is found once, when the
// module is loaded.
const std::array<ElementHandler, kTagComment + 1> kHandlers = [] {
    std::array<ElementHandler, kTagComment + 1> table{};
    for (int element = 0; element <= kTagComment; ++element) table[element] = HandlerOf(element);
    return table;
}();

}  // namespace

After HandleTag(DocumentBuilder& b, ParseState& state, int id, bool isEnd) {
    // The bounds match the table's size; a tag id above kTagComment would be ignored until both
    // are raised.
    ElementHandler handler = id >= 0 && id <= kTagComment ? kHandlers[id] : nullptr;
    return handler ? handler(b, state, id, isEnd) : After::kContinue;
}

void ToggleStyle(StyleStack& stack, std::int32_t style, bool isEnd) {
    if (isEnd)
        RemoveStyle(stack, style);
    else
        PushStyle(stack, style);
}

// Reads a leading number and ignores what follows: " -12px" gives -12, "50%" gives 50, and text
// without digits 0. signed_ lets a caller tell "+2" from "2".
std::int32_t ParseDecimal(const char* text, bool* signed_) {
    while (IsHtmlSpace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (signed_) *signed_ = *text == '-' || *text == '+';
    if (*text == '-' || *text == '+') ++text;
    std::int64_t value = 0;
    // Clamped at each digit, so even a very long number cannot overflow the 64-bit value.
    for (; *text >= '0' && *text <= '9'; ++text) value = std::min<std::int64_t>(value * 10 + (*text - '0'), INT32_MAX);
    return static_cast<std::int32_t>(negative ? -value : value);
}

// `absent` stands only for a missing attribute; one that is present but has no number gives 0.
std::int32_t DecimalAttribute(const DocumentBuilder& b, int attribute, std::int32_t absent) {
    const char* value = GetAttribute(b, attribute);
    return value ? ParseDecimal(value) : absent;
}

// Index into the per-table arrays: depth 1 gives 0 and 16 gives 15. Outside tables or deeper than
// 16 it is -1, which must be tested before indexing.
int TrackedLevel(const DocumentBuilder& b) {
    return (b.tableDepth >= 1 && b.tableDepth <= kTrackedTables) ? b.tableDepth - 1 : -1;
}

}  // namespace ebook
