// The style stack's effects per style id, the list and table pops, and the
// break requests from each state of the builder.
#include <gtest/gtest.h>

#include "DocumentBuilder.h"
#include "StyleStack.h"
#include "TestHost.h"

namespace ebook {
namespace {

// The expected style of one case. The defaults describe unstyled text at size 3, so a case names
// just the fields its entry moves away from that.
struct Expect {
    std::int32_t alignment = 0, heading = 0, size = 3, fixed = 0, bold = 0, underline = 0, italic = 0, strike = 0,
                 sub = 0, sup = 0, indent = 0, marker = 0, listType = 0, item = 0;
};

// Each case lays one raw entry over a bold one and compares the whole computed style, so an effect
// leaking into another field fails as well. Sizes count from the plain 3: a FONT step of 2 gives
// 5, while -9 would give -6 and is held at 1. The id 45 must change nothing.
TEST(StyleStack, EachIdHasItsEffect) {
    const struct {
        StyleEntry entry;
        Expect style;
    } cases[] = {
        {{kStyleA, 0, 0, 0}, {.underline = 2}},
        {{kStyleAddress, 0, 0, 0}, {.italic = 1}},
        {{kStyleBold, 0, 0, 0}, {.bold = 1}},
        {{kStyleBaseFont, 0, 5, 0}, {.size = 5}},
        {{kStyleFont, 1, -9, 1}, {.size = 1, .bold = 1}},
        {{kStyleFont, 1, 2, -1}, {.size = 5, .bold = 1}},  // weight below 100 keeps the bold
        {{kStyleFont, 0, 0, 0}, {.bold = 0}},
        {{kStyleBig, 0, 0, 0}, {.size = 4}},
        {{kStyleBlink, 0, 0, 0}, {}},
        {{kStyleBlockQuote, 0, 0, 0}, {.indent = 1}},
        {{kStyleCenter, 0, 0, 0}, {.alignment = 1}},
        {{kStylePre, 0, 0, 0}, {.fixed = 1}},
        {{kStyleOl, 4, 6, 0}, {.indent = 1, .listType = 4, .item = 6}},
        {{kStyleDiv, 2, 0, 0}, {.alignment = 2}},
        {{kStyleP, -1, 0, 0}, {}},
        {{kStyleH1 + 2, 1, 0, 0}, {.alignment = 1, .heading = 1, .size = 5}},
        {{kStyleLi, 1, 0, 0}, {.indent = 1, .marker = 1}},
        {{kStyleStrike, 0, 0, 0}, {.strike = 1}},
        {{kStyleSmall, 0, 0, 0}, {.size = 2}},
        {{kStyleSub, 0, 0, 0}, {.sub = 1}},
        {{kStyleSup, 0, 0, 0}, {.sup = 1}},
        {{kStyleTh, -1, 0, 0}, {.bold = 1}},
        {{kStyleU, 0, 0, 0}, {.underline = 1}},
        {{45, 3, 3, 3}, {}},
    };
    for (const auto& c : cases) {
        StyleStack stack;
        ResetStyleStack(stack);
        // Under a bold, indented, centred base, so resets show.
        PushStyle(stack, kStyleBold);
        // Written straight into the array rather than through a push function, so the entry
        // reaches ComputeStyle with exactly the numbers of the case.
        stack.entries[stack.count++] = c.entry;
        TextStyle s;
        ComputeStyle(stack, s);
        const Expect& e = c.style;
        const bool resets = c.entry.id == kStyleTh;
        EXPECT_EQ(s.alignment, e.alignment) << c.entry.id;
        EXPECT_EQ(s.heading, e.heading) << c.entry.id;
        EXPECT_EQ(s.size, e.size) << c.entry.id;
        EXPECT_EQ(s.fixed, e.fixed) << c.entry.id;
        // The base entry is bold, so entries that leave weight alone must still show 1, whatever
        // their case says. TH and FONT decide the weight themselves and are held to the case: a
        // FONT with 0 in its first field turns the base's bold off.
        EXPECT_EQ(s.bold, resets || c.entry.id == kStyleFont ? e.bold : 1) << c.entry.id;
        EXPECT_EQ(s.underline, e.underline) << c.entry.id;
        EXPECT_EQ(s.italic, e.italic) << c.entry.id;
        EXPECT_EQ(s.strike, e.strike) << c.entry.id;
        EXPECT_EQ(s.subscript, e.sub) << c.entry.id;
        EXPECT_EQ(s.superscript, e.sup) << c.entry.id;
        EXPECT_EQ(s.indent, e.indent) << c.entry.id;
        EXPECT_EQ(s.marker, e.marker) << c.entry.id;
        EXPECT_EQ(s.listType, e.listType) << c.entry.id;
        EXPECT_EQ(s.itemNumber, e.item) << c.entry.id;
    }

    // Entries hidden by a cell stay on the stack: TD cuts them out of the computed style, and
    // removing it brings them back.
    StyleStack deep;
    ResetStyleStack(deep);
    for (int i = 0; i < 10; ++i) PushStyle(deep, kStyleBlockQuote);
    PushStyle(deep, kStyleU);
    PushStyle(deep, kStyleTd);  // TD throws everything below away
    TextStyle s;
    ComputeStyle(deep, s);
    EXPECT_EQ(s.indent, 0);
    EXPECT_EQ(s.underline, 0);
    RemoveStyle(deep, kStyleTd);
    ComputeStyle(deep, s);
    // Ten block quotes are open again, but the indent stops at 7.
    EXPECT_EQ(s.indent, 7);
}

// One stack is carried through the whole test, so each count below builds on what the earlier pops
// left behind.
TEST(StyleStack, PopsFindTheirEntries) {
    StyleStack stack;
    ResetStyleStack(stack);
    PushStyle(stack, kStyleDl);
    PushDefinition(stack);
    PushDefinition(stack);  // one DD per list level
    PushStyle(stack, kStyleBold);
    // DL, one DD and the bold: the second PushDefinition added nothing, as the list already had
    // its DD.
    EXPECT_EQ(stack.count, 3);
    // The DL counts as a list, its DD does not.
    EXPECT_EQ(CountLists(stack), 1);
    EXPECT_TRUE(PopDefinitionList(stack));
    ASSERT_EQ(stack.count, 1);
    // The DL and its DD went from beneath the bold, which moved down to index 0 instead of being
    // popped with them.
    EXPECT_EQ(stack.entries[0].id, kStyleBold);

    PushStyleWithArg(stack, kStyleTable, 0);
    PushStyleWithArg(stack, kStyleTr, -1);
    PushStyleWithArg(stack, kStyleTd, -1);
    PushStyle(stack, kStyleI);
    PopCellStyles(stack);
    EXPECT_EQ(stack.count, 3);
    PopCellStyles(stack);  // a TR stops the search
    EXPECT_EQ(stack.count, 3);
    PopRowStyles(stack);
    EXPECT_EQ(stack.count, 2);
    PushStyle(stack, kStyleU);
    PopTableStyles(stack);
    // The table takes the U above it along; the bold from before the table is what remains.
    EXPECT_EQ(stack.count, 1);

    PushListStyle(stack, kStyleUl, 9, 0);
    // The type 9 asked for is not kept: the UL's entry holds a disc.
    EXPECT_EQ(stack.entries[1].first, kListDisc);
    StartListItem(stack, kListSquare, 0);
    // An item with its own type rewrites the type in the entry of the list it belongs to.
    EXPECT_EQ(stack.entries[1].first, kListSquare);
    PushStyle(stack, kStyleBold);
    EXPECT_TRUE(PopListStyle(stack));
    EXPECT_EQ(stack.count, 2);  // the bold above the item stays
}

// The style handed out is kept between runs: each kind of change of the
// entries must be seen by the next update, and a run with no change between
// must not write the style again.
TEST(StyleStack, UpdateFollowsEveryChange) {
    // The steps run in order on one stack and lean on each other: "remove" takes out the bold of
    // "push", and the marker and item steps need the list opened before them.
    const struct {
        const char* name;
        void (*change)(StyleStack&);
    } steps[] = {
        {"push", [](StyleStack& s) { PushStyle(s, kStyleBold); }},
        {"nothing", [](StyleStack&) {}},
        {"push with an argument", [](StyleStack& s) { PushStyleWithArg(s, kStyleDiv, kAlignRight); }},
        {"remove", [](StyleStack& s) { RemoveStyle(s, kStyleBold); }},
        {"font", [](StyleStack& s) { PushFontStyle(s, kStyleFont, 0, 6, 300); }},
        {"list", [](StyleStack& s) { PushListStyle(s, kStyleOl, kListDecimal, 4); }},
        {"item", [](StyleStack& s) { StartListItem(s, kListSmallRoman, 0); }},
        {"next item numbers on", [](StyleStack& s) { StartListItem(s, kListSmallRoman, 0); }},
        {"marker cleared", [](StyleStack& s) { ClearItemMarker(s); }},
        {"marker cleared again", [](StyleStack& s) { ClearItemMarker(s); }},
        {"item ended", [](StyleStack& s) { EndListItem(s); }},
        {"list popped", [](StyleStack& s) { PopListStyle(s); }},
        {"definition", [](StyleStack& s) { PushDefinition(s); }},
        {"definition popped", [](StyleStack& s) { PopDefinition(s); }},
        {"cell", [](StyleStack& s) { PushStyleWithArg(s, kStyleTh, kAlignCentre); }},
        {"cell popped", [](StyleStack& s) { PopCellStyles(s); }},
        {"heading", [](StyleStack& s) { PushStyleWithArg(s, kStyleH1, -1); }},
        {"heading popped", [](StyleStack& s) { PopBlockStyle(s); }},
    };
    StyleStack stack;
    ResetStyleStack(stack);
    UpdateStyle(stack, stack.current);
    for (const auto& step : steps) {
        // Copied before the change, because UpdateStyle below writes over stack.current.
        const TextStyle before = stack.current;
        step.change(stack);
        TextStyle fresh;
        // Computed from the entries alone, this is the reference for the kept style.
        ComputeStyle(stack, fresh);
        const bool changed = UpdateStyle(stack, stack.current);
        // The result reports a difference in the style itself, so a step that leaves the style
        // equal, such as "nothing", must return false.
        EXPECT_EQ(changed, !SameStyle(before, fresh)) << step.name;
        EXPECT_TRUE(SameStyle(stack.current, fresh)) << step.name;
        EXPECT_FALSE(UpdateStyle(stack, stack.current)) << step.name;
        // A style of the caller's own is brought up to date as well.
        TextStyle own;
        // No entry has changed since the last update, yet this style starts out plain and must
        // still be filled in; a check for changed entries alone would leave it stale.
        UpdateStyle(stack, own);
        EXPECT_TRUE(SameStyle(own, fresh)) << step.name;
    }
    // A reset hands out the plain style and takes the next push as a change.
    ResetStyleStack(stack);
    EXPECT_FALSE(UpdateStyle(stack, stack.current));
    EXPECT_TRUE(SameStyle(stack.current, TextStyle{}));
    PushStyle(stack, kStyleI);
    EXPECT_TRUE(UpdateStyle(stack, stack.current));
    EXPECT_EQ(stack.current.italic, 1);
}

// A builder state, a request made in it, and the pending breaks and flag expected afterwards.
struct BreakCase {
    const char* name;
    std::uint16_t trailing;
    std::int32_t pending;
    std::int32_t flag;
    void (*request)(DocumentBuilder&);
    std::int32_t pendingAfter;
    std::int32_t flagAfter;
};

TEST(Breaks, RequestsFromEachState) {
    // BreakLine adds a break only if the text ends in text and nothing is pending or flagged.
    // ParagraphBreak counts the line feeds already written towards two: after one it asks for 1
    // more, after two for none. BlankLine ignores them, so five trailing still give 2 pending, but
    // it does not lower 3 to 2. LineBreakOnce looks at the flag, not at the text's end.
    const BreakCase cases[] = {
        {"line, text ends in text", 0, 0, 0, &BreakLine, 1, 1},
        {"line, text ends in a line feed", 1, 0, 0, &BreakLine, 0, 1},
        {"line, already requested", 0, 0, 1, &BreakLine, 0, 1},
        {"line, breaks pending", 0, 2, 0, &BreakLine, 2, 1},
        {"add, any state", 1, 1, 1, &AddLineBreak, 2, 1},
        {"paragraph after text", 0, 0, 0, &ParagraphBreak, 2, 1},
        {"paragraph after a line feed", 1, 0, 0, &ParagraphBreak, 1, 1},
        {"paragraph after a blank line", 2, 0, 1, &ParagraphBreak, 0, 1},
        {"paragraph, one pending", 0, 1, 1, &ParagraphBreak, 2, 1},
        {"once", 3, 0, 0, &LineBreakOnce, 1, 1},
        {"once, already requested", 0, 1, 1, &LineBreakOnce, 1, 1},
        {"blank line", 5, 0, 0, &BlankLine, 2, 1},
        {"blank line, three pending", 0, 3, 1, &BlankLine, 3, 1},
    };
    test::TestHost host;
    for (const BreakCase& c : cases) {
        // A new builder for each case keeps one request's breaks out of the next.
        ScopedBuilder builder(host.table());
        DocumentBuilder& b = *builder.get();
        InitBuilder(b, host.table(), nullptr);
        b.trailingLineFeeds = c.trailing;
        b.pendingBreaks = c.pending;
        b.breakFlag = c.flag;
        // Cleared so that the 1 expected below can only come from the request, which must set it
        // even when it adds no break.
        b.spaceFlag = 0;
        c.request(b);
        EXPECT_EQ(b.pendingBreaks, c.pendingAfter) << c.name;
        EXPECT_EQ(b.breakFlag, c.flagAfter) << c.name;
        EXPECT_EQ(b.spaceFlag, 1) << c.name;
    }
}

}  // namespace
}  // namespace ebook
