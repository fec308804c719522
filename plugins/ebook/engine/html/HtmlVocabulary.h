#pragma once
// The HTML vocabulary the converter knows: its elements, attributes and
// character entities, and the handheld codes of characters above 255.
#include <cstddef>
#include <cstdint>

#include "TextStyle.h"

namespace ebook {

// Element ids are positions in the tag table; the handlers switch on them.
enum TagId : int {
    kTagUnknown = -1,
    kTagA = 0, kTagAddress, kTagApplet, kTagArea, kTagB, kTagBase, kTagBaseFont, kTagBig, kTagBlink,
    kTagBlockQuote, kTagBody, kTagBr, kTagCaption, kTagCenter, kTagCite, kTagCode, kTagDd, kTagDir, kTagDiv,
    kTagDl, kTagDt, kTagEm, kTagEmbed, kTagFont, kTagForm, kTagFrame, kTagFrameSet, kTagH1, kTagH2, kTagH3,
    kTagH4, kTagH5, kTagH6, kTagHead, kTagHr, kTagHtml, kTagI, kTagILayer, kTagImage, kTagImg, kTagInput,
    kTagIsIndex, kTagKbd, kTagKeyGen, kTagLayer, kTagLi, kTagLink, kTagMap, kTagMenu, kTagMeta, kTagMultiCol,
    kTagNoBr, kTagNoEmbed, kTagNoFrames, kTagNoLayer, kTagNoScript, kTagObject, kTagOl, kTagOption, kTagP,
    kTagParam, kTagPlainText, kTagPre, kTagS, kTagScript, kTagSelect, kTagServer, kTagSmall, kTagSpacer,
    kTagSpan, kTagStrike, kTagStrong, kTagStyle, kTagSub, kTagSup, kTagTable, kTagTd, kTagTextArea, kTagTh,
    kTagTitle, kTagTr, kTagTt, kTagU, kTagUl, kTagVar, kTagWbr, kTagXLeafton, kTagXmp,
    kTagCount,
    kTagComment = 89,
};

enum AttributeId : int {
    kAttrUnknown = -1,
    kAttrAlign = 0, kAttrAlt, kAttrBorder, kAttrCellPadding, kAttrCellSpacing, kAttrCols, kAttrColSpan,
    kAttrCoords, kAttrFace, kAttrHeight, kAttrHref, kAttrHSpace, kAttrHtml, kAttrName, kAttrNoHref,
    kAttrNoShade, kAttrNoWrap, kAttrOrder, kAttrRowSpan, kAttrShape, kAttrSize, kAttrSrc, kAttrStart,
    kAttrType, kAttrUseMap, kAttrVAlign, kAttrValue, kAttrVSpace, kAttrWeight, kAttrWidth, kAttrWrap,
    kAttributeCount,
};

struct NamedEntity {
    const char* name;
    std::uint8_t code;
};

struct CodePoint {
    std::uint16_t codePoint;
    std::uint8_t code;
};

extern const char* const TagTable[kTagCount];
extern const char* const AttributeTable[kAttributeCount];
extern const NamedEntity NamedEntityTable[127];
extern const CodePoint CodePointTable[27];

// A leading '/' marks an end tag; "!--" is the comment.
int LookupTag(const char* name, bool& isEndTag);
int LookupAttribute(const char* name);
// The handheld code of a character above 255, or -1 when it has none.
int LookupCodePoint(std::uint32_t codePoint);
// Equal when ASCII letters are folded.
bool EqualsIgnoringCase(const char* a, const char* b);
// -1 when the text names no list type.
int ParseListType(const char* text);

}  // namespace ebook
