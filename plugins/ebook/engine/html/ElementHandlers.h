#pragma once
// What each HTML element does, one handler per family of elements, and the
// attribute readers they share. Private to the HTML reader: the main loop in
// HtmlElements.cpp hands every tag to HandleTag.
#include <cstddef>
#include <cstdint>

#include "DocumentBuilder.h"

namespace ebook {

// A negative rule width is a percentage of the page.
constexpr std::int32_t kFullWidth = -100;

// The longest title kept, with room for its NUL.
constexpr std::size_t kMaxTitleRun = kTitleSize - 1;

// What the main loop carries from one tag to the next.
struct ParseState {
    bool preformatted = false;
    bool skipping = false;
    bool bodySeen = false;
};

enum class After { kContinue, kDocumentEnded };

// The start (isEnd false) or end tag `id` just read, its attributes in b.
using ElementHandler = After (*)(DocumentBuilder& b, ParseState& state, int id, bool isEnd);

// Hands the tag to its family's handler; an element of no family does nothing.
After HandleTag(DocumentBuilder& b, ParseState& state, int id, bool isEnd);

// B, I, TT and the other inline styles; FONT and BASEFONT.
After TextStyleElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// Headings, P, DIV, CENTER, ADDRESS, BLOCKQUOTE, PRE, XMP, PLAINTEXT, BR, HR.
After BlockElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// OL, UL, DIR, MENU and LI; DL, DT and DD.
After ListElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// TABLE, TR, TD and TH.
After TableElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// A, the most frequent element of a linked site, on its own.
After AnchorElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// BASE and the X-LEAFTON link list.
After LinkElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// IMG and IMAGE.
After ImageElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// HEAD, BODY, TITLE, FRAMESET and the comment.
After DocumentElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);
// APPLET, SCRIPT, SERVER, STYLE and NOFRAMES: their content is dropped.
After SkippedElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd);

// A table border drawn as a horizontal rule.
void TableRule(DocumentBuilder& b, std::int32_t size);

// The style an inline element pushes, or -1 when id is none.
std::int32_t InlineStyleOf(int id);
// The list style of OL, UL, DIR or MENU, or -1 when id is none of them.
std::int32_t ListStyleOf(int id);

// A start tag pushes the style, its end tag removes it.
void ToggleStyle(StyleStack& stack, std::int32_t style, bool isEnd);

// Leading white space, an optional sign, digits; saturates instead of
// overflowing, 0 without digits.
std::int32_t ParseDecimal(const char* text, bool* signed_ = nullptr);
std::int32_t DecimalAttribute(const DocumentBuilder& b, int attribute, std::int32_t absent);
// A step that failed is kept and fails the conversion; the reading goes on.
inline void FailUnless(DocumentBuilder& b, bool ok) {
    if (!ok) b.outputFailed = true;
}
// The level of the innermost table, when it is one of the tracked ones.
int TrackedLevel(const DocumentBuilder& b);

}  // namespace ebook
