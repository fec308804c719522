/*
 * Handles the image element: its start tag becomes an image reference, its alternative text, or
 * both, as the options allow, and its end tag does nothing.
 */
#include <algorithm>

#include "ElementHandlers.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

constexpr std::int32_t kMaxImageBorder = 3;

void Image(DocumentBuilder& b) {
    const TextStyle& style = b.styles->current;
    // These codes are 0 left, 1 right, 2 centre, not the order GetAlignAttribute uses. The
    // surrounding text's alignment holds unless ALIGN names another.
    int alignment = style.alignment == kAlignCentre ? 2 : style.alignment == kAlignRight ? 1 : 0;
    if (const char* align = GetAttribute(b, kAttrAlign)) {
        if (EqualsIgnoringCase(align, "CENTER"))
            alignment = 2;
        else if (EqualsIgnoringCase(align, "RIGHT"))
            alignment = 1;
        else if (EqualsIgnoringCase(align, "LEFT"))
            alignment = 0;
    }
    // A border of 10 becomes 3 and a negative one 0.
    int border = std::clamp(DecimalAttribute(b, kAttrBorder, 0), 0, kMaxImageBorder);
    const char* alt = GetAttribute(b, kAttrAlt);
    const char* src = GetAttribute(b, kAttrSrc);
    // Only a failed step ends here; after a success the alternative text may still follow.
    if (b.options.includeImages && src && b.steps->addImageReference &&
        !b.steps->addImageReference(b, src, alignment, border))
        return;
    if (b.options.includeAltText && alt) {
        EmitStyle(b, b.styles->current);
        LineBreakOnce(b);
        InsertText(b, alt);
    }
}

}  // namespace

After ImageElement(DocumentBuilder& b, ParseState&, int, bool isEnd) {
    if (!isEnd) Image(b);
    return After::kContinue;
}

}  // namespace ebook
