/*
 * Keeps the A style on the style stack and hands addresses to the link steps in b.steps, which do
 * the recording. A step left null is passed over, and the tags are still read. An X-LEAFTON list
 * is consumed here up to its end tag, so its text is not inserted into the page.
 */
#include "ElementHandlers.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

void Anchor(DocumentBuilder& b, bool isEnd) {
    const HtmlSteps& steps = *b.steps;
    // Removed for start tags too, so that an A following an unclosed A does not stack a second
    // style.
    RemoveStyle(*b.styles, kStyleA);
    if (isEnd) {
        if (steps.finishLink) FailUnless(b, steps.finishLink(b));
    } else {
        if (GetAttribute(b, kAttrHref)) PushStyle(*b.styles, kStyleA);
        if (steps.recordAnchorAndLink) FailUnless(b, steps.recordAnchorAndLink(b));
    }
}

void CollectLinkList(DocumentBuilder& b) {
    const char* type = GetAttribute(b, kAttrType);
    int flag = 0;
    if (type && EqualsIgnoringCase(type, "GLOBAL")) flag = 4;
    if (type && EqualsIgnoringCase(type, "DOCUMENT")) flag = 8;
    std::int32_t spaceFlag = 1;
    for (;;) {
        std::size_t got = 0;
        RunEnd end = ReadText(b, spaceFlag, b.textBuffer, kTextBufferSize, got);
        if (end == RunEnd::kEnd) return;
        if (end == RunEnd::kFull) continue;
        ReadTag(b);
        bool isEnd = false;
        int id = LookupTag(b.tagName, isEnd);
        if (id == kTagXLeafton && isEnd) return;
        // Without a known TYPE the flag stays 0: links are passed over, but reading goes on to the
        // end tag.
        if (id != kTagA || isEnd || flag == 0 || !b.steps->addListLink) continue;
        if (const char* href = GetAttribute(b, kAttrHref)) FailUnless(b, b.steps->addListLink(b, flag, href));
    }
}

}  // namespace

After AnchorElement(DocumentBuilder& b, ParseState&, int, bool isEnd) {
    Anchor(b, isEnd);
    return After::kContinue;
}

After LinkElement(DocumentBuilder& b, ParseState&, int id, bool isEnd) {
    switch (id) {
    case kTagBase:
        if (b.steps->setBase) b.steps->setBase(b);
        break;
    case kTagXLeafton:
        if (!isEnd) CollectLinkList(b);
        break;
    default:
        break;
    }
    return After::kContinue;
}

}  // namespace ebook
