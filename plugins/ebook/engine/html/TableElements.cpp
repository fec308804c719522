/*
 * Lays a table out as a run of lines, not as a grid: each row and cell starts on a new line, with
 * rules between them when the table has a border. TableElement finds the table's level and passes
 * each tag to its handler, which updates the style stack. The state kept for a level tells what
 * came last, so that a rule is put between parts but not before the first. Where TrackedLevel
 * gives a negative level, no state is kept and rows and cells get no rules.
 */
#include <algorithm>

#include "ElementHandlers.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

constexpr std::int32_t kMaxTableBorder = 15;

// A bordered table is framed by rules: the thickest around the table, a
// thinner one between rows, the thinnest between cells.
constexpr std::int32_t kTableRuleSize = 3;
constexpr std::int32_t kRowRuleSize = 2;
constexpr std::int32_t kCellRuleSize = 1;

void TableStart(DocumentBuilder& b, int align) {
    ParagraphBreak(b);
    // Without an alignment 0 is pushed instead of -1, since ComputeStyle would skip -1 and let the
    // alignment around the table through.
    PushStyleWithArg(*b.styles, kStyleTable, align == -1 ? 0 : align);
    std::int32_t border = 0;
    // No attribute gives 0, one without a value 1, and "40" is cut to 15, which fits the byte it
    // is stored in.
    if (const char* value = GetAttribute(b, kAttrBorder))
        border = value[0] == 0 ? 1 : std::clamp(ParseDecimal(value), 0, kMaxTableBorder);
    if (border > 0) TableRule(b, kTableRuleSize);
    if (b.tableDepth < 0xFFFF) ++b.tableDepth;
    // Asked again after the depth has grown, so that the state and border are stored for the new
    // table and not the one around it.
    int level = TrackedLevel(b);
    if (level >= 0) {
        b.tableState[level] = kTableStarted;
        b.tableBorder[level] = static_cast<std::uint8_t>(border);
    }
}

void TableEnd(DocumentBuilder& b, int level) {
    PopTableStyles(*b.styles);
    // A stray end tag outside any table lowers nothing and draws no rule.
    if (b.tableDepth > 0) {
        --b.tableDepth;
        if (level >= 0 && b.tableBorder[level] > 0) TableRule(b, kTableRuleSize);
    }
    BlankLine(b);
}

// The end of a row or a cell.
void TablePartEnd(DocumentBuilder& b, int id, int level) {
    if (id == kTagTr)
        PopRowStyles(*b.styles);
    else
        PopCellStyles(*b.styles);
    if (level >= 0) b.tableState[level] = kTableEnded;
    BreakLine(b);
}

void RowStart(DocumentBuilder& b, int level, int align) {
    PopRowStyles(*b.styles);
    if (level >= 0) {
        // The first row finds kTableStarted and gets no rule; a later one finds the state left by
        // a cell or an end tag and does.
        if (b.tableState[level] != kTableStarted && b.tableBorder[level] > 0) TableRule(b, kRowRuleSize);
        b.tableState[level] = kRowStarted;
    }
    BreakLine(b);
    if (align != -1) PushStyleWithArg(*b.styles, kStyleTr, align);
}

void CellStart(DocumentBuilder& b, int id, int level, int align) {
    PopCellStyles(*b.styles);
    if (level >= 0) {
        std::uint8_t state = b.tableState[level];
        // A cell right after the start of its row or table gets no rule; the second cell finds
        // kInCell or kTableEnded and does.
        if (state != kTableStarted && state != kRowStarted && b.tableBorder[level] > 0) TableRule(b, kCellRuleSize);
        b.tableState[level] = kInCell;
    }
    BreakLine(b);
    PushStyleWithArg(*b.styles, id == kTagTd ? kStyleTd : kStyleTh, align);
}

}  // namespace

void TableRule(DocumentBuilder& b, std::int32_t size) {
    LineBreakOnce(b);
    // Pending breaks are written out first, so that the text offset taken for the rule lies after
    // them.
    FlushBreaks(b);
    AddRuleEntry(b, b.textOffset, 0, 1, size, kFullWidth);
    LineBreakOnce(b);
}

After TableElement(DocumentBuilder& b, ParseState&, int id, bool isEnd) {
    int level = TrackedLevel(b);
    int align = GetAlignAttribute(b);
    if (id == kTagTable && !isEnd)
        TableStart(b, align);
    else if (id == kTagTable)
        TableEnd(b, level);
    else if (isEnd)
        TablePartEnd(b, id, level);
    else if (id == kTagTr)
        RowStart(b, level, align);
    else
        CellStart(b, id, level, align);
    return After::kContinue;
}

}  // namespace ebook
