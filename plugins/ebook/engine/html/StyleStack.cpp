/*
 * Holds the open elements that affect text as a stack of entries and folds them, bottom to top,
 * into one TextStyle. Pushes come from start tags; removals search from the top and either take
 * out a single entry, leaving those above it open, or cut the stack there, as table parts do.
 * Changes to the entries go through Changed, which marks the kept style stale. UpdateStyle calls
 * ComputeStyle only when it is stale and tells the caller whether the style differs.
 */
#include "StyleStack.h"

#include <algorithm>
#include <cstring>

namespace ebook {
namespace {

bool IsList(std::int32_t id) {
    return id == kStyleDir || id == kStyleMenu || id == kStyleOl || id == kStyleUl;
}

bool IsHeadingOrParagraph(std::int32_t id) { return (id >= kStyleH1 && id <= kStyleH6) || id == kStyleP; }

// Called on every change of the entries: the kept style is then made again.
void Changed(StyleStack& stack) { stack.computedValid = stack.currentValid = false; }

// What the three values mean depends on the id. Lists keep the marker type and the last item
// number, LI whether its marker is shown, fonts the relative flag, size and bold, and blocks,
// tables, rows and cells an alignment, where -1 is none.
void Push(StyleStack& stack, std::int32_t id, std::int32_t first, std::int32_t second, std::int32_t third) {
    if (stack.count >= kStyleStackSize) return;
    stack.entries[stack.count++] = {id, first, second, third};
    Changed(stack);
}

// Drops the entry at `index` and everything above it.
void Truncate(StyleStack& stack, int index) {
    stack.count = index;
    Changed(stack);
}

// Closes the gap and keeps the entries above in order, so that after B, I, end of B the italic
// remains. `index` must be below `count`.
void RemoveAt(StyleStack& stack, int index) {
    Changed(stack);
    std::memmove(stack.entries + index, stack.entries + index + 1,
                 sizeof(StyleEntry) * static_cast<std::size_t>(stack.count - index - 1));
    --stack.count;
}

// The topmost LI above the nearest list (or in the whole stack without one).
int TopItem(const StyleStack& stack) {
    // Stopping at the nearest list keeps the item of an outer list untouched while an inner list
    // has no item yet.
    for (int i = stack.count - 1; i >= 0 && !IsList(stack.entries[i].id); --i)
        if (stack.entries[i].id == kStyleLi) return i;
    return -1;
}


void IndentOnce(TextStyle& style) { style.indent = std::min(style.indent + 1, 7); }

// Item numbers are kept in 16 bits: 70000 becomes 65535 and -3 becomes 0. The 64-bit parameter
// lets callers add one without overflow.
std::uint16_t SaturatedItem(std::int64_t value) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}

}  // namespace

void ResetStyleStack(StyleStack& stack) {
    stack.count = 0;
    stack.current = TextStyle{};
    Changed(stack);
}

void PushStyle(StyleStack& stack, std::int32_t id) { Push(stack, id, 0, 0, 0); }

void PushStyleWithArg(StyleStack& stack, std::int32_t id, std::int32_t first) { Push(stack, id, first, 0, 0); }

void PushFontStyle(StyleStack& stack, std::int32_t id, std::int32_t relative, std::int32_t size,
                   std::int32_t weight) {
    // Below 100, which includes a missing weight, is -1 and leaves bold alone; 100 to 199 turns it
    // off; 200 and above turns it on.
    std::int32_t bold = weight < 100 ? -1 : weight < 200 ? 0 : 1;
    Push(stack, id, relative, size, bold);
}

void PushListStyle(StyleStack& stack, std::int32_t id, std::int32_t type, std::int32_t start) {
    if (id == kStyleOl)
        type = (type >= kListCapitals && type <= kListDecimal) ? type : kListDecimal;
    else
        type = (type >= kListDisc && type <= kListSquare) ? type : kListDisc;
    std::uint16_t first = static_cast<std::uint16_t>(start);
    // Stores the number before the first item, because StartListItem adds one: a start of 5 is
    // kept as 4 and the first item becomes 5. A start of 0 counts as none and the list begins at
    // 1.
    Push(stack, id, type, first != 0 ? first - 1 : 0, 0);
}

bool RemoveStyle(StyleStack& stack, std::int32_t id) {
    for (int i = stack.count - 1; i >= 0; --i) {
        if (stack.entries[i].id == id) {
            RemoveAt(stack, i);
            return true;
        }
    }
    return false;
}

// Takes the nearest list and the items found above it, and leaves other styles open. Removing
// while walking down is sound, as the entries that shift were already looked at. Without a list
// the items still go, and the result is false.
bool PopListStyle(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0; --i) {
        std::int32_t id = stack.entries[i].id;
        if (id == kStyleLi) {
            RemoveAt(stack, i);
        } else if (IsList(id)) {
            RemoveAt(stack, i);
            return true;
        }
    }
    return false;
}

// An item still open in the same list is used again with its marker set, so a missing end tag does
// not indent the next item further.
void StartListItem(StyleStack& stack, std::int32_t type, std::int32_t value) {
    Changed(stack);
    bool metItem = false;
    int list = -1;
    for (int i = stack.count - 1; i >= 0; --i) {
        StyleEntry& entry = stack.entries[i];
        if (IsList(entry.id)) {
            list = i;
            break;
        }
        if (entry.id == kStyleLi) {
            entry.first = 1;
            metItem = true;
        }
    }
    // A push goes on top, so the index in `list` stays valid.
    if (!metItem) Push(stack, kStyleLi, 1, 0, 0);
    if (list < 0) return;
    StyleEntry& entry = stack.entries[list];
    if (entry.id == kStyleOl) {
        if (type >= kListCapitals && type <= kListDecimal) entry.first = type;
        // In a list that starts at 5 the items get 5, 6 and so on; a value of 10 gives 10 and the
        // next item 11. A value of 0 counts as none.
        entry.second = value != 0 ? SaturatedItem(value) : SaturatedItem(std::int64_t{entry.second} + 1);
    } else if (type >= kListDisc && type <= kListSquare) {
        entry.first = type;
    }
}

void EndListItem(StyleStack& stack) {
    int item = TopItem(stack);
    if (item >= 0) RemoveAt(stack, item);
}

void ClearItemMarker(StyleStack& stack) {
    int item = TopItem(stack);
    // Returns early when the marker is already off, so that the kept style is not made stale for
    // nothing.
    if (item < 0 || stack.entries[item].first == 0) return;
    stack.entries[item].first = 0;
    Changed(stack);
}

// At most one DD is added for each DL, so a second DD without an end tag between does not indent
// twice.
void PushDefinition(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0 && stack.entries[i].id != kStyleDl; --i)
        if (stack.entries[i].id == kStyleDd) return;
    PushStyle(stack, kStyleDd);
}

void PopDefinition(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0 && stack.entries[i].id != kStyleDl; --i) {
        if (stack.entries[i].id == kStyleDd) {
            RemoveAt(stack, i);
            return;
        }
    }
}

bool PopDefinitionList(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0; --i) {
        std::int32_t id = stack.entries[i].id;
        if (id == kStyleDd) {
            RemoveAt(stack, i);
        } else if (id == kStyleDl) {
            RemoveAt(stack, i);
            return true;
        }
    }
    return false;
}

// The caller names no id: the topmost heading or paragraph goes, whichever it is.
void PopBlockStyle(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0; --i) {
        if (IsHeadingOrParagraph(stack.entries[i].id)) {
            RemoveAt(stack, i);
            return;
        }
    }
}

void PopTableStyles(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0; --i) {
        if (stack.entries[i].id == kStyleTable) {
            Truncate(stack, i);
            return;
        }
    }
}

// A table or row met first ends the search, so that a nested table does not close the cell it
// stands in. Cutting the stack also drops styles left open inside the cell.
void PopCellStyles(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0; --i) {
        std::int32_t id = stack.entries[i].id;
        if (id == kStyleTable || id == kStyleTr) return;
        if (id == kStyleTd || id == kStyleTh) {
            Truncate(stack, i);
            return;
        }
    }
}

void PopRowStyles(StyleStack& stack) {
    for (int i = stack.count - 1; i >= 0; --i) {
        std::int32_t id = stack.entries[i].id;
        if (id == kStyleTable) return;
        if (id == kStyleTr) {
            Truncate(stack, i);
            return;
        }
    }
}

// Counts DL too, although ComputeStyle gives a DL no indent of its own.
int CountLists(const StyleStack& stack) {
    int count = 0;
    for (int i = 0; i < stack.count; ++i)
        if (IsList(stack.entries[i].id) || stack.entries[i].id == kStyleDl) ++count;
    return count;
}

// Starts from the default style and applies the entries in the order they were opened, so an inner
// element overrides an outer one where both set the same property.
void ComputeStyle(const StyleStack& stack, TextStyle& style) {
    style = TextStyle{};
    bool linkBelow = false;
    for (int i = 0; i < stack.count; ++i) {
        const StyleEntry& e = stack.entries[i];
        switch (e.id) {
        case kStyleA:
            style.underline = kUnderlineLink;
            linkBelow = true;
            break;
        case kStyleAddress: case kStyleCite: case kStyleEm: case kStyleI: case kStyleVar:
            style.italic = 1;
            break;
        case kStyleBold: case kStyleStrong:
            style.bold = 1;
            break;
        case kStyleBaseFont: case kStyleFont:
            if (e.second != 0) {
                // A relative size builds on the entries below: 6 with +3 is 9, clamped to 7. The
                // sum is made in 64 bits since the size comes from the page.
                std::int64_t size = e.first ? std::int64_t{style.size} + e.second : e.second;
                style.size = static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 1, 7));
            }
            if (e.id == kStyleFont && e.third != -1) style.bold = e.third;
            break;
        case kStyleBig:
            style.size = std::min(style.size + 1, 7);
            break;
        case kStyleBlockQuote: case kStyleDd:
            IndentOnce(style);
            break;
        case kStyleCenter:
            style.alignment = kAlignCentre;
            break;
        case kStyleCode: case kStyleKbd: case kStyleUnused: case kStylePre: case kStyleTt: case kStyleXmp:
            style.fixed = 1;
            break;
        case kStyleDir: case kStyleMenu: case kStyleOl: case kStyleUl:
            IndentOnce(style);
            style.listType = e.first;
            style.itemNumber = static_cast<std::uint16_t>(e.second);
            break;
        case kStyleDiv: case kStyleP: case kStyleTable:
            if (e.first != -1) style.alignment = e.first;
            break;
        case kStyleLi:
            IndentOnce(style);
            style.marker = e.first != 0;
            break;
        case kStyleS: case kStyleStrike:
            style.strike = 1;
            break;
        case kStyleSmall:
            style.size = std::max(style.size - 1, 1);
            break;
        case kStyleSub:
            style.subscript = 1;
            break;
        case kStyleSup:
            style.superscript = 1;
            break;
        case kStyleTd: case kStyleTh: case kStyleTr:
            // Rows and cells start from the default style, so fonts, indents and alignment from
            // around the table do not reach the text in it.
            style = TextStyle{};
            if (e.first != -1) style.alignment = e.first;
            if (e.id == kStyleTh) style.bold = 1;
            break;
        case kStyleU:
            // Underlining inside a link keeps the link's own underline.
            if (!linkBelow) style.underline = kUnderlined;
            break;
        default:
            if (e.id >= kStyleH1 && e.id <= kStyleH6) {
                // H1 gives size 7 and H6 gives 2, whatever size was set below.
                style.size = 7 - (e.id - kStyleH1);
                style.heading = 1;
                if (e.first != -1) style.alignment = e.first;
            }
            break;
        }
    }
}

bool UpdateStyle(StyleStack& stack, TextStyle& style) {
    const bool isCurrent = &style == &stack.current;
    if (isCurrent && stack.currentValid) return false;
    if (!stack.computedValid) {
        ComputeStyle(stack, stack.computed);
        stack.computedValid = true;
    }
    // Set before the comparison because `current` matches the entries either way: it is equal
    // already or is assigned below. The next call for it can then return at once.
    if (isCurrent) stack.currentValid = true;
    if (SameStyle(stack.computed, style)) return false;
    style = stack.computed;
    return true;
}

}  // namespace ebook
