/*
 * Turns list tags into line spacing and changes to the style stack. Spacing depends on how many
 * lists are open: the outermost list is set off from the surrounding text, while a nested one only
 * breaks the line. The count therefore has to be read before the list's own style is pushed or
 * popped.
 */
#include <algorithm>

#include "ElementHandlers.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

void ListStart(DocumentBuilder& b, std::int32_t id) {
    if (CountLists(*b.styles) > 0)
        BreakLine(b);
    else
        ParagraphBreak(b);
    // Kept within 16 bits: a START of -5 becomes 0 and 70000 becomes 65535.
    std::int32_t start = std::clamp(DecimalAttribute(b, kAttrStart, 0), 0, 0xFFFF);
    const char* type = GetAttribute(b, kAttrType);
    PushListStyle(*b.styles, id, type ? ParseListType(type) : -1, start);
}

void ListEnd(DocumentBuilder& b) {
    // The list being closed is still counted, so 1 means it is the outermost.
    if (CountLists(*b.styles) == 1)
        BlankLine(b);
    else
        BreakLine(b);
    PopListStyle(*b.styles);
}

void ListItem(DocumentBuilder& b, bool isEnd) {
    StyleStack& stack = *b.styles;
    BreakLine(b);
    if (isEnd) {
        EndListItem(stack);
    } else {
        const char* type = GetAttribute(b, kAttrType);
        StartListItem(stack, type ? ParseListType(type) : -1, DecimalAttribute(b, kAttrValue, 0));
    }
}

void DefinitionList(DocumentBuilder& b, bool isEnd) {
    StyleStack& stack = *b.styles;
    if (isEnd) {
        // Read before the pop, which would take the count from 1 to 0.
        bool onlyList = CountLists(stack) == 1;
        PopDefinitionList(stack);
        if (onlyList)
            BlankLine(b);
        else
            BreakLine(b);
    } else {
        if (CountLists(stack) > 0)
            BreakLine(b);
        else
            ParagraphBreak(b);
        PushStyle(stack, kStyleDl);
    }
}

}  // namespace

// The -1 for other tags sends ListElement on to its switch.
std::int32_t ListStyleOf(int id) {
    switch (id) {
    case kTagDir: return kStyleDir;
    case kTagMenu: return kStyleMenu;
    case kTagOl: return kStyleOl;
    case kTagUl: return kStyleUl;
    default: return -1;
    }
}

After ListElement(DocumentBuilder& b, ParseState&, int id, bool isEnd) {
    if (std::int32_t list = ListStyleOf(id); list >= 0) {
        if (isEnd)
            ListEnd(b);
        else
            ListStart(b, list);
        return After::kContinue;
    }
    switch (id) {
    case kTagLi:
        ListItem(b, isEnd);
        break;
    case kTagDl:
        DefinitionList(b, isEnd);
        break;
    case kTagDd:
        if (!isEnd) {
            // The next DT takes this back, so DD and DT end tags are ignored.
            PushDefinition(*b.styles);
            LineBreakOnce(b);
        }
        break;
    case kTagDt:
        if (!isEnd) {
            PopDefinition(*b.styles);
            LineBreakOnce(b);
        }
        break;
    default:
        break;
    }
    return After::kContinue;
}

}  // namespace ebook
