#include "HtmlElements.h"

#include <algorithm>
#include <cstring>

#include "HostCalls.h"
#include "HtmlConversion.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"
#include "SourceKind.h"

namespace ebook {
namespace {

constexpr std::int32_t kFullWidth = -100;
constexpr std::int32_t kDefaultRuleSize = 2;
constexpr std::int32_t kMaxTableBorder = 15;
constexpr std::int32_t kMaxImageBorder = 3;
constexpr int kSniffSteps = 4096;
constexpr std::size_t kMaxTitleRun = kTitleSize - 1;
constexpr int kTabWidth = 8;
constexpr char kSavedFrom[] = "saved from url=";

struct ParseState {
    bool preformatted = false;
    bool skipping = false;
    bool bodySeen = false;
};

enum class After { kContinue, kDocumentEnded };

int FoldLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Leading white space, an optional sign, digits; saturates instead of
// overflowing, 0 without digits.
std::int32_t ParseDecimal(const char* text, bool* signed_ = nullptr) {
    while (IsHtmlSpace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (signed_) *signed_ = *text == '-' || *text == '+';
    if (*text == '-' || *text == '+') ++text;
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = std::min<std::int64_t>(value * 10 + (*text - '0'), INT32_MAX);
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t DecimalAttribute(const DocumentBuilder& b, int attribute, std::int32_t absent) {
    const char* value = GetAttribute(b, attribute);
    return value ? ParseDecimal(value) : absent;
}

// SIZE of FONT and BASEFONT: signed is relative; none or blank is no size.
void FontSize(const DocumentBuilder& b, std::int32_t& relative, std::int32_t& size) {
    relative = 0;
    size = 0;
    const char* value = GetAttribute(b, kAttrSize);
    if (!value) return;
    bool isSigned = false;
    size = ParseDecimal(value, &isSigned);
    relative = isSigned;
}

void Fail(DocumentBuilder& b, bool ok) {
    if (!ok) b.outputFailed = true;
}

// The level of the innermost table, when it is one of the tracked ones.
int TrackedLevel(const DocumentBuilder& b) {
    return (b.tableDepth >= 1 && b.tableDepth <= kTrackedTables) ? b.tableDepth - 1 : -1;
}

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
    AddRuleEntry(b, b.textOffset, alignment, noShade, size, width);
    AddLineBreak(b);
}

void Image(DocumentBuilder& b) {
    const TextStyle& style = b.styles->current;
    int alignment = style.alignment == kAlignCentre ? 2 : style.alignment == kAlignRight ? 1 : 0;
    if (const char* align = GetAttribute(b, kAttrAlign)) {
        if (EqualsIgnoringCase(align, "CENTER"))
            alignment = 2;
        else if (EqualsIgnoringCase(align, "RIGHT"))
            alignment = 1;
        else if (EqualsIgnoringCase(align, "LEFT"))
            alignment = 0;
    }
    int border = std::clamp(DecimalAttribute(b, kAttrBorder, 0), 0, kMaxImageBorder);
    const char* alt = GetAttribute(b, kAttrAlt);
    const char* src = GetAttribute(b, kAttrSrc);
    if (b.options.includeImages && src && b.steps->addImageReference &&
        !b.steps->addImageReference(b, src, alignment, border))
        return;
    if (b.options.includeAltText && alt) {
        EmitStyle(b, b.styles->current);
        LineBreakOnce(b);
        InsertText(b, alt);
    }
}

void ListStart(DocumentBuilder& b, std::int32_t id) {
    if (CountLists(*b.styles) > 0)
        BreakLine(b);
    else
        ParagraphBreak(b);
    std::int32_t start = std::clamp(DecimalAttribute(b, kAttrStart, 0), 0, 0xFFFF);
    const char* type = GetAttribute(b, kAttrType);
    PushListStyle(*b.styles, id, type ? ParseListType(type) : -1, start);
}

void ListEnd(DocumentBuilder& b) {
    if (CountLists(*b.styles) == 1)
        BlankLine(b);
    else
        BreakLine(b);
    PopListStyle(*b.styles);
}

void Table(DocumentBuilder& b, int id, bool isEnd) {
    StyleStack& stack = *b.styles;
    int level = TrackedLevel(b);
    int align = GetAlignAttribute(b);
    if (id == kTagTable && !isEnd) {
        ParagraphBreak(b);
        PushStyleWithArg(stack, kStyleTable, align == -1 ? 0 : align);
        std::int32_t border = 0;
        if (const char* value = GetAttribute(b, kAttrBorder))
            border = value[0] == 0 ? 1 : std::clamp(ParseDecimal(value), 0, kMaxTableBorder);
        if (border > 0) TableRule(b, 3);
        if (b.tableDepth < 0xFFFF) ++b.tableDepth;
        level = TrackedLevel(b);
        if (level >= 0) {
            b.tableState[level] = kTableStarted;
            b.tableBorder[level] = static_cast<std::uint8_t>(border);
        }
    } else if (id == kTagTable) {
        PopTableStyles(stack);
        if (b.tableDepth > 0) {
            --b.tableDepth;
            if (level >= 0 && b.tableBorder[level] > 0) TableRule(b, 3);
        }
        BlankLine(b);
    } else if (isEnd) {
        if (id == kTagTr)
            PopRowStyles(stack);
        else
            PopCellStyles(stack);
        if (level >= 0) b.tableState[level] = kTableEnded;
        BreakLine(b);
    } else if (id == kTagTr) {
        PopRowStyles(stack);
        if (level >= 0) {
            if (b.tableState[level] != kTableStarted && b.tableBorder[level] > 0) TableRule(b, 2);
            b.tableState[level] = kRowStarted;
        }
        BreakLine(b);
        if (align != -1) PushStyleWithArg(stack, kStyleTr, align);
    } else {
        PopCellStyles(stack);
        if (level >= 0) {
            std::uint8_t state = b.tableState[level];
            if (state != kTableStarted && state != kRowStarted && b.tableBorder[level] > 0) TableRule(b, 1);
            b.tableState[level] = kInCell;
        }
        BreakLine(b);
        PushStyleWithArg(stack, id == kTagTd ? kStyleTd : kStyleTh, align);
    }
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
        if (n == kTextBufferSize) {
            AppendText(b, n);
            n = 0;
        }
    };
    std::uint8_t held[kEndLength];
    int matched = 0;
    for (int c = NextInputByte(b); c >= 0; c = NextInputByte(b)) {
        if (c == 0 || c == '\r') continue;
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
        if (end == RunEnd::kTag) PutChars(b, '<', 1);
        if (end == RunEnd::kEnd) break;
    }
    FlushOutput(b);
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
    if (b.steps->setFrameRedirect) Fail(b, b.steps->setFrameRedirect(b, first));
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
        if (id != kTagA || isEnd || flag == 0 || !b.steps->addListLink) continue;
        if (const char* href = GetAttribute(b, kAttrHref)) Fail(b, b.steps->addListLink(b, flag, href));
    }
}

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

std::int32_t ListStyleOf(int id) {
    switch (id) {
    case kTagDir: return kStyleDir;
    case kTagMenu: return kStyleMenu;
    case kTagOl: return kStyleOl;
    case kTagUl: return kStyleUl;
    default: return -1;
    }
}

After HandleTag(DocumentBuilder& b, ParseState& state, int id, bool isEnd) {
    StyleStack& stack = *b.styles;
    const HtmlSteps& steps = *b.steps;
    if (std::int32_t inlineStyle = InlineStyleOf(id); inlineStyle >= 0) {
        if (isEnd)
            RemoveStyle(stack, inlineStyle);
        else
            PushStyle(stack, inlineStyle);
        return After::kContinue;
    }
    if (std::int32_t list = ListStyleOf(id); list >= 0) {
        if (isEnd)
            ListEnd(b);
        else
            ListStart(b, list);
        return After::kContinue;
    }
    if (id >= kTagH1 && id <= kTagH6) {
        std::int32_t heading = kStyleH1 + (id - kTagH1);
        if (isEnd) {
            RemoveStyle(stack, heading);
            BlankLine(b);
        } else {
            PopBlockStyle(stack);
            PushStyleWithArg(stack, heading, GetAlignAttribute(b));
            ParagraphBreak(b);
        }
        return After::kContinue;
    }
    switch (id) {
    case kTagA:
        RemoveStyle(stack, kStyleA);
        if (isEnd) {
            if (steps.finishLink) Fail(b, steps.finishLink(b));
        } else {
            if (GetAttribute(b, kAttrHref)) PushStyle(stack, kStyleA);
            if (steps.recordAnchorAndLink) Fail(b, steps.recordAnchorAndLink(b));
        }
        break;
    case kTagAddress:
    case kTagCenter: {
        std::int32_t style = id == kTagAddress ? kStyleAddress : kStyleCenter;
        if (isEnd)
            RemoveStyle(stack, style);
        else
            PushStyle(stack, style);
        LineBreakOnce(b);
        break;
    }
    case kTagBlockQuote:
        if (isEnd)
            RemoveStyle(stack, kStyleBlockQuote);
        else
            PushStyle(stack, kStyleBlockQuote);
        BlankLine(b);
        break;
    case kTagApplet:
    case kTagScript:
    case kTagServer:
    case kTagStyle:
    case kTagNoFrames:
        if (!isEnd) SkipContent(b, id);
        break;
    case kTagBase:
        if (steps.setBase) steps.setBase(b);
        break;
    case kTagBaseFont: {
        RemoveStyle(stack, kStyleBaseFont);
        std::int32_t relative = 0, size = 0;
        FontSize(b, relative, size);
        PushFontStyle(stack, kStyleBaseFont, relative, size, 0);
        break;
    }
    case kTagBody:
        state.bodySeen = true;
        state.skipping = false;
        break;
    case kTagBr: {
        int level = TrackedLevel(b);
        if (!isEnd && !(level >= 0 && b.tableState[level] != kInCell)) AddLineBreak(b);
        break;
    }
    case kTagDd:
        if (!isEnd) {
            PushDefinition(stack);
            LineBreakOnce(b);
        }
        break;
    case kTagDt:
        if (!isEnd) {
            PopDefinition(stack);
            LineBreakOnce(b);
        }
        break;
    case kTagDl:
        if (isEnd) {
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
        break;
    case kTagDiv: {
        RemoveStyle(stack, kStyleDiv);
        int align = isEnd ? -1 : GetAlignAttribute(b);
        if (align != -1) PushStyleWithArg(stack, kStyleDiv, align);
        LineBreakOnce(b);
        break;
    }
    case kTagFont:
        if (isEnd) {
            RemoveStyle(stack, kStyleFont);
        } else {
            std::int32_t relative = 0, size = 0;
            FontSize(b, relative, size);
            PushFontStyle(stack, kStyleFont, relative, size, DecimalAttribute(b, kAttrWeight, 0));
        }
        break;
    case kTagFrameSet:
        FrameSet(b);
        return After::kDocumentEnded;
    case kTagHead:
        state.skipping = !isEnd && !state.bodySeen;
        break;
    case kTagHr:
        HorizontalRule(b);
        break;
    case kTagImg:
    case kTagImage:
        if (!isEnd) Image(b);
        break;
    case kTagLi:
        BreakLine(b);
        if (isEnd) {
            EndListItem(stack);
        } else {
            const char* type = GetAttribute(b, kAttrType);
            StartListItem(stack, type ? ParseListType(type) : -1, DecimalAttribute(b, kAttrValue, 0));
        }
        break;
    case kTagP: {
        PopBlockStyle(stack);
        int align = isEnd ? -1 : GetAlignAttribute(b);
        if (align != -1) PushStyleWithArg(stack, kStyleP, align);
        BlankLine(b);
        break;
    }
    case kTagPlainText:
        PlainTextToEnd(b);
        break;
    case kTagPre:
        if (isEnd) {
            RemoveStyle(stack, kStylePre);
            BlankLine(b);
        } else {
            PushStyle(stack, kStylePre);
            ParagraphBreak(b);
        }
        state.preformatted = !isEnd;
        break;
    case kTagTable:
    case kTagTr:
    case kTagTd:
    case kTagTh:
        Table(b, id, isEnd);
        break;
    case kTagTitle:
        if (!isEnd) ReadTitle(b);
        break;
    case kTagXLeafton:
        if (!isEnd) CollectLinkList(b);
        break;
    case kTagXmp:
        RawText(b);
        break;
    case kTagComment:
        if (b.attributeCount > 0 && steps.savedFrom &&
            std::strncmp(b.attributes[0].value, kSavedFrom, sizeof kSavedFrom - 1) == 0)
            Fail(b, steps.savedFrom(b, b.attributes[0].value));
        break;
    default:
        break;
    }
    return After::kContinue;
}

}  // namespace

void TableRule(DocumentBuilder& b, std::int32_t size) {
    LineBreakOnce(b);
    FlushBreaks(b);
    AddRuleEntry(b, b.textOffset, 0, 1, size, kFullWidth);
    LineBreakOnce(b);
}

int ParseHtml(DocumentBuilder& b) { return ParseHtmlBody(b); }

int ParseHtmlBody(DocumentBuilder& b) {
    StyleStack& stack = *b.styles;
    ResetStyleStack(stack);
    TextStyle& style = stack.current;
    ComputeStyle(stack, style);
    b.lastMarker = style.marker;
    ParseState state;
    for (;;) {
        std::size_t length = 0;
        RunEnd end = state.preformatted ? ReadPreformattedText(b, b.textBuffer, kTextBufferSize, length)
                                        : ReadText(b, b.spaceFlag, b.textBuffer, kTextBufferSize, length);
        if (end == RunEnd::kEnd) {
            FinishDocumentText(b, style, state.skipping ? 0 : length);
            return 1;
        }
        if (length > 0 && !state.skipping && !(EmitStyle(b, style) && AppendText(b, length))) {
            FinishDocumentText(b, style, 0);
            return 1;
        }
        if (end != RunEnd::kTag) continue;
        ReadTag(b);
        bool isEnd = false;
        int id = LookupTag(b.tagName, isEnd);
        if (length > 0 && id != kTagLi) ClearItemMarker(stack);
        if (HandleTag(b, state, id, isEnd) == After::kDocumentEnded) return 1;
    }
}

int ConvertLinkedPlainText(DocumentBuilder& b) {
    StyleStack& stack = *b.styles;
    ResetStyleStack(stack);
    TextStyle& style = stack.current;
    ComputeStyle(stack, style);
    std::size_t n = 0;
    auto store = [&](std::uint8_t c) {
        b.textBuffer[n++] = c;
        if (n == kTextBufferSize) {
            EmitStyle(b, style);
            AppendText(b, n);
            n = 0;
        }
    };
    int breakKind = 0;
    for (int c = NextInputByte(b); c >= 0; c = NextInputByte(b)) {
        if (c == '\r' || c == '\n') {
            if (breakKind == 0) breakKind = c;
            if (c == breakKind) store('\n');
            continue;
        }
        breakKind = 0;
        if (c == '\t') {
            for (int i = 0; i < kTabWidth; ++i) store(' ');
        } else if (c != 0) {
            store(static_cast<std::uint8_t>(c));
        }
    }
    FinishDocumentText(b, style, n);
    return 1;
}

bool IsHtml(DocumentBuilder& b, const char* path) {
    if (HasTextExtension(path)) return false;
    bool open = false;
    for (int i = 0; i < kSniffSteps; ++i) {
        int c = SkipInputSpace(b);
        if (c < 0) return false;
        if (c == '<')
            open = true;
        else if (c == '>' && open)
            return true;
    }
    return false;
}

int SniffHtmlFile(const HostIoTable& host, const char* path, HostFile* input) {
    ScopedBuilder builder(host);
    if (!builder.get() || !InitBuilder(*builder.get(), host, input)) return kSniffFailed;
    ResetInput(*builder.get());
    bool html = IsHtml(*builder.get(), path);
    return builder.get()->inputFailed ? kSniffFailed : html ? kIsHtml : kNotHtml;
}

bool IsHtmlFile(const HostIoTable& host, const char* path, HostFile* input) {
    return SniffHtmlFile(host, path, input) == kIsHtml;
}

int FindTitle(DocumentBuilder& b, char* name, std::size_t max) {
    if (name) name[0] = 0;
    for (int i = 0; i < kSniffSteps; ++i) {
        int c = SkipInputSpace(b);
        if (c < 0) return 0;
        if (c != '<') continue;
        ReadTag(b);
        bool isEnd = false;
        int id = LookupTag(b.tagName, isEnd);
        if (id == kTagHead && isEnd) return 1;
        if (id != kTagTitle || isEnd) continue;
        if (name) {
            std::int32_t spaceFlag = 1;
            std::size_t got = 0;
            ReadText(b, spaceFlag, reinterpret_cast<std::uint8_t*>(b.title), kMaxTitleRun, got);
            if (got > 0 && b.title[got - 1] == ' ') --got;
            std::size_t n = std::min(got, max);
            std::memcpy(name, b.title, n);
            name[n] = 0;
        }
        return 1;
    }
    return 0;
}

int GetHtmlTitle(const HostIoTable& host, const char* path, char* name, std::size_t max) {
    if (name) name[0] = 0;
    ScopedFile file(host, host.open(host.userData, path, kOpenRead));
    if (!file) return 0;
    ScopedBuilder builder(host);
    if (!builder.get() || !InitBuilder(*builder.get(), host, file.get())) return 0;
    return FindTitle(*builder.get(), name, max);
}

}  // namespace ebook
