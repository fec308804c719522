/*
 * Handles the block-level tags of the HTML conversion, changing the style stack and asking the
 * builder for line or paragraph breaks. BlockElement picks a handler by tag id. The handlers share
 * the builder's style stack, and PRE also sets a flag in the parse state. XMP and PLAINTEXT differ
 * from the rest: they read the input themselves, so the text after the tag is consumed before
 * control returns to the caller.
 */
#include <cstring>

#include "ElementHandlers.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

constexpr std::int32_t kDefaultRuleSize = 2;

int FoldLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

void Heading(DocumentBuilder& b, std::int32_t heading, bool isEnd) {
    StyleStack& stack = *b.styles;
    if (isEnd) {
        RemoveStyle(stack, heading);
        BlankLine(b);
    } else {
        // An open block style is popped first, so a heading does not inherit the alignment of an
        // unclosed paragraph.
        PopBlockStyle(stack);
        PushStyleWithArg(stack, heading, GetAlignAttribute(b));
        ParagraphBreak(b);
    }
}

// DIV and P align their content only while ALIGN is given.
void Division(DocumentBuilder& b, bool isEnd) {
    // Runs for both tags, so a new DIV drops the earlier DIV style before it may push its own.
    RemoveStyle(*b.styles, kStyleDiv);
    int align = isEnd ? -1 : GetAlignAttribute(b);
    if (align != -1) PushStyleWithArg(*b.styles, kStyleDiv, align);
    LineBreakOnce(b);
}

void Paragraph(DocumentBuilder& b, bool isEnd) {
    PopBlockStyle(*b.styles);
    int align = isEnd ? -1 : GetAlignAttribute(b);
    if (align != -1) PushStyleWithArg(*b.styles, kStyleP, align);
    BlankLine(b);
}

void Preformatted(DocumentBuilder& b, ParseState& state, bool isEnd) {
    if (isEnd) {
        RemoveStyle(*b.styles, kStylePre);
        BlankLine(b);
    } else {
        PushStyle(*b.styles, kStylePre);
        ParagraphBreak(b);
    }
    // A flag, not a depth: the first end tag clears it, however many PRE tags came before.
    state.preformatted = !isEnd;
}

void LineBreak(DocumentBuilder& b, bool isEnd) {
    int level = TrackedLevel(b);
    // Inside a tracked table but outside a cell, the break is dropped.
    if (!isEnd && !(level >= 0 && b.tableState[level] != kInCell)) AddLineBreak(b);
}

void HorizontalRule(DocumentBuilder& b) {
    std::int32_t size = DecimalAttribute(b, kAttrSize, kDefaultRuleSize);
    if (size < 1) size = kDefaultRuleSize;
    std::int32_t width = kFullWidth;
    if (const char* value = GetAttribute(b, kAttrWidth)) {
        std::int32_t n = ParseDecimal(value);
        if (n < 0)
            width = kFullWidth;
        else if (std::strchr(value, '%'))
            width = n <= 100 ? -n : kFullWidth;
        else
            width = n;
    }
    std::int32_t alignment = 0;
    if (const char* align = GetAttribute(b, kAttrAlign)) {
        if (EqualsIgnoringCase(align, "RIGHT"))
            alignment = 1;
        else if (EqualsIgnoringCase(align, "LEFT"))
            alignment = 2;
    }
    std::int32_t noShade = GetAttribute(b, kAttrNoShade) ? 1 : 0;
    BreakLine(b);
    EmitStyle(b, b.styles->current);
    // The offset is taken after the break and style calls, so the rule is placed behind whatever
    // text they add.
    AddRuleEntry(b, b.textOffset, alignment, noShade, size, width);
    AddLineBreak(b);
}

// Raw text up to "</XMP>", without entities.
void RawText(DocumentBuilder& b) {
    static const char kEndTag[] = "</xmp>";
    constexpr int kEndLength = sizeof kEndTag - 1;
    PushStyle(*b.styles, kStyleXmp);
    ParagraphBreak(b);
    EmitStyle(b, b.styles->current);
    std::size_t n = 0;
    auto store = [&](int c) {
        b.textBuffer[n++] = static_cast<std::uint8_t>(c);
        // Emptying the buffer as soon as it fills means the next store has room.
        if (n == kTextBufferSize) {
            AppendText(b, n);
            n = 0;
        }
    };
    std::uint8_t held[kEndLength];
    int matched = 0;
    for (int c = NextInputByte(b); c >= 0; c = NextInputByte(b)) {
        if (c == 0 || c == '\r') continue;
        // A mismatch releases the held bytes as text and tries the same character again from the
        // start. In "<</xmp>" the second '<' fails against '/', the first is stored, and the
        // second then begins the real match.
        for (;;) {
            if (FoldLower(c) == kEndTag[matched]) {
                held[matched++] = static_cast<std::uint8_t>(c);
                break;
            }
            if (matched == 0) {
                store(c);
                break;
            }
            for (int i = 0; i < matched; ++i) store(held[i]);
            matched = 0;
        }
        if (matched == kEndLength) {
            AppendText(b, n);
            RemoveStyle(*b.styles, kStyleXmp);
            BlankLine(b);
            return;
        }
    }
    // Input ended inside a partial end tag, so those bytes were text after all.
    for (int i = 0; i < matched; ++i) store(held[i]);
    AppendText(b, n);
}

// The rest of the document is text in the initial style.
void PlainTextToEnd(DocumentBuilder& b) {
    ResetStyleStack(*b.styles);
    b.lastMarker = 0;
    // The breaks asked for before the tag come before its text.
    FlushBreaks(b);
    WriteStyleEntry(b, TextStyle{});
    for (;;) {
        std::size_t got = 0;
        RunEnd end = ReadPreformattedText(b, b.textBuffer, kTextBufferSize, got);
        AppendText(b, got);
        // The reader stops at a '<', but no tag counts any more, so the character is written as
        // text and reading goes on.
        if (end == RunEnd::kTag) PutChars(b, '<', 1);
        if (end == RunEnd::kEnd) break;
    }
    FlushOutput(b);
}

}  // namespace

After BlockElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd) {
    if (id >= kTagH1 && id <= kTagH6) {
        // Relies on heading tags and heading styles being numbered in the same order: kTagH3 gives
        // kStyleH1 + 2.
        Heading(b, kStyleH1 + (id - kTagH1), isEnd);
        return After::kContinue;
    }
    switch (id) {
    case kTagAddress:
    case kTagCenter:
        ToggleStyle(*b.styles, id == kTagAddress ? kStyleAddress : kStyleCenter, isEnd);
        LineBreakOnce(b);
        break;
    case kTagBlockQuote:
        ToggleStyle(*b.styles, kStyleBlockQuote, isEnd);
        BlankLine(b);
        break;
    case kTagDiv:
        Division(b, isEnd);
        break;
    case kTagP:
        Paragraph(b, isEnd);
        break;
    case kTagPre:
        Preformatted(b, state, isEnd);
        break;
    case kTagXmp:
        RawText(b);
        break;
    case kTagPlainText:
        PlainTextToEnd(b);
        break;
    case kTagBr:
        LineBreak(b, isEnd);
        break;
    case kTagHr:
        HorizontalRule(b);
        break;
    default:
        break;
    }
    return After::kContinue;
}

}  // namespace ebook
