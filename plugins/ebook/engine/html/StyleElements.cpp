/*
 * Turns the tags of inline text styles into changes of the builder's style stack. FONT and
 * BASEFONT carry values and build their own entries; the other tags map to a style id through
 * InlineStyleOf, which ToggleStyle then receives with the start or end flag. No text is produced
 * here.
 */
#include "ElementHandlers.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

// SIZE of FONT and BASEFONT: signed is relative; none or blank is no size.
void FontSize(const DocumentBuilder& b, std::int32_t& relative, std::int32_t& size) {
    relative = 0;
    size = 0;
    const char* value = GetAttribute(b, kAttrSize);
    if (!value) return;
    bool isSigned = false;
    // "+2" gives relative 1 and size 2, added to the size in force; "4" gives relative 0 and size
    // 4, which replaces it.
    size = ParseDecimal(value, &isSigned);
    relative = isSigned;
}

void BaseFont(DocumentBuilder& b) {
    StyleStack& stack = *b.styles;
    // The earlier base font is taken out first, so repeated tags do not pile up. The new entry
    // goes on top of the stack, not into the old one's place.
    RemoveStyle(stack, kStyleBaseFont);
    std::int32_t relative = 0, size = 0;
    FontSize(b, relative, size);
    PushFontStyle(stack, kStyleBaseFont, relative, size, 0);
}

void Font(DocumentBuilder& b, bool isEnd) {
    StyleStack& stack = *b.styles;
    if (isEnd) {
        RemoveStyle(stack, kStyleFont);
    } else {
        std::int32_t relative = 0, size = 0;
        FontSize(b, relative, size);
        // Without a weight the 0 passed here becomes "leave bold as it is" in PushFontStyle.
        PushFontStyle(stack, kStyleFont, relative, size, DecimalAttribute(b, kAttrWeight, 0));
    }
}

}  // namespace

// Gives -1, which is no style id, for a tag that has no inline style.
std::int32_t InlineStyleOf(int id) {
    switch (id) {
    case kTagB: return kStyleBold;
    case kTagBig: return kStyleBig;
    case kTagBlink: return kStyleBlink;
    case kTagCite: return kStyleCite;
    case kTagCode: return kStyleCode;
    case kTagEm: return kStyleEm;
    case kTagI: return kStyleI;
    case kTagKbd: return kStyleKbd;
    case kTagS: return kStyleS;
    case kTagSmall: return kStyleSmall;
    case kTagStrike: return kStyleStrike;
    case kTagStrong: return kStyleStrong;
    case kTagSub: return kStyleSub;
    case kTagSup: return kStyleSup;
    case kTagTt: return kStyleTt;
    case kTagU: return kStyleU;
    case kTagVar: return kStyleVar;
    default: return -1;
    }
}

After TextStyleElement(DocumentBuilder& b, ParseState&, int id, bool isEnd) {
    if (id == kTagBaseFont) {
        BaseFont(b);
    } else if (id == kTagFont) {
        Font(b, isEnd);
    } else {
        ToggleStyle(*b.styles, InlineStyleOf(id), isEnd);
    }
    return After::kContinue;
}

}  // namespace ebook
