// The elements that shape the document rather than its text: HEAD, BODY,
// TITLE, FRAMESET, the comment; and the elements whose content is dropped.
#include <cstring>

#include "ElementHandlers.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

constexpr char kSavedFrom[] = "saved from url=";

void SkipContent(DocumentBuilder& b, int tagId) {
    std::int32_t spaceFlag = 1;
    for (;;) {
        std::size_t got = 0;
        RunEnd end = ReadText(b, spaceFlag, b.textBuffer, kTextBufferSize, got);
        if (end == RunEnd::kEnd) return;
        if (end == RunEnd::kTag && MatchEndTag(b, tagId)) return;
    }
}

void ReadTitle(DocumentBuilder& b) {
    std::int32_t spaceFlag = 1;
    std::size_t got = 0;
    RunEnd end = ReadText(b, spaceFlag, reinterpret_cast<std::uint8_t*>(b.title), kMaxTitleRun, got);
    b.title[got] = 0;
    while (end == RunEnd::kFull) end = ReadText(b, spaceFlag, b.textBuffer, kTextBufferSize, got);
    if (end == RunEnd::kTag) UngetInputBytes(b, 1);
}

// A FRAMESET document has no text of its own; its frames are read from the
// rest of it.
void FrameSet(DocumentBuilder& b) {
    // Text before the FRAMESET would be dropped from the output while it
    // stays counted in the text offset: such a document ends here instead.
    if (b.textOffset != b.documentTextStart) {
        FinishDocumentText(b, b.styles->current, 0);
        return;
    }
    std::int32_t first = -1;
    for (int c = SkipInputSpace(b); c >= 0; c = SkipInputSpace(b)) {
        if (c != '<') continue;
        ReadTag(b);
        bool isEnd = false;
        if (LookupTag(b.tagName, isEnd) != kTagFrame || isEnd) continue;
        const char* src = GetAttribute(b, kAttrSrc);
        if (!src || !b.steps->addFrame) continue;
        std::int32_t entry = b.steps->addFrame(b, src);
        if (first == -1) first = entry;
    }
    if (b.steps->setFrameRedirect) FailUnless(b, b.steps->setFrameRedirect(b, first));
}

// A page saved from the web names the address it came from in a comment.
void Comment(DocumentBuilder& b) {
    if (b.attributeCount > 0 && b.steps->savedFrom &&
        std::strncmp(b.attributes[0].value, kSavedFrom, sizeof kSavedFrom - 1) == 0)
        FailUnless(b, b.steps->savedFrom(b, b.attributes[0].value));
}

}  // namespace

After DocumentElement(DocumentBuilder& b, ParseState& state, int id, bool isEnd) {
    switch (id) {
    case kTagHead:
        state.skipping = !isEnd && !state.bodySeen;
        break;
    case kTagBody:
        state.bodySeen = true;
        state.skipping = false;
        break;
    case kTagTitle:
        if (!isEnd) ReadTitle(b);
        break;
    case kTagFrameSet:
        FrameSet(b);
        return After::kDocumentEnded;
    case kTagComment:
        Comment(b);
        break;
    default:
        break;
    }
    return After::kContinue;
}

After SkippedElement(DocumentBuilder& b, ParseState&, int id, bool isEnd) {
    if (!isEnd) SkipContent(b, id);
    return After::kContinue;
}

}  // namespace ebook
