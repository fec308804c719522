/*
 * Checks how conversion settings travel to the values of five dialog pages and back, and how the
 * numbers typed there are read and stepped. A settings block is loaded into the pages, stored
 * again and compared, first with ordinary values and then with ones the pages can't show as they
 * are. Number fields are held as text, so their meaning rests on LeadingNumber, and StepSpinValue
 * builds on the same reading. The limits come from ranges passed in by the caller.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ConfigSheetRules.h"

namespace tamarack {
namespace {

// Both directions run through all five pages, since a page left out of Store would leave its
// fields at whatever the target held before.
struct AllPages {
    SourcePageValues source;
    HtmlPageValues html;
    ImagesPageValues images;
    TextPageValues text;
    OptionsPageValues options;

    void Load(const ConversionSettings& s) {
        LoadFromSettings(s, source);
        LoadFromSettings(s, html);
        LoadFromSettings(s, images);
        LoadFromSettings(s, text);
        LoadFromSettings(s, options);
    }
    void Store(ConversionSettings& s) const {
        StoreToSettings(source, s);
        StoreToSettings(html, s);
        StoreToSettings(images, s);
        StoreToSettings(text, s);
        StoreToSettings(options, s);
    }
};

ConversionSettings Defaults() {
    ConversionSettings s;
    DefaultSettings(s);
    return s;
}

TEST(ConfigSheetRules, SettingsComeBackUnchangedFromPagesNeverTouched) {
    ConversionSettings s = Defaults();
    s.maxWidth = 12345;
    s.tabConvert = 2;
    s.softPageBounds = 1;
    AllPages pages;
    pages.Load(s);
    // The 3 is the default link depth, while the other expected values were set above.
    EXPECT_EQ("3", pages.html.maxLinkDepth);
    EXPECT_EQ("12345", pages.images.maxWidth);
    EXPECT_EQ(2, pages.text.tabConvert);
    EXPECT_EQ(1, pages.options.pageBounds);
    ConversionSettings back;
    // Fills the target with a pattern first, so a field that no page stores differs from the
    // source instead of matching by chance.
    std::memset(&back, 0x5A, sizeof back);
    pages.Store(back);
    // Walks the field table, so a setting added to it is compared without a change to this test.
    for (const SettingField& field : kSettingFields) EXPECT_EQ(s.*field.member, back.*field.member) << field.valueName;
}

TEST(ConfigSheetRules, OddSettingsAsThePagesShowAndStoreThem) {
    // The lambdas capture nothing, which lets them stand in the table as plain function pointers.
    // One bends the settings before loading, the other looks at the pages and at what came back.
    const struct {
        const char* name;
        void (*set)(ConversionSettings&);
        void (*check)(const AllPages&, const ConversionSettings&);
    } cases[] = {
        {"negative number shown empty; a count is stored 0, the link depth keeps its meaning",
         [](ConversionSettings& s) { s.maxLinkDepth = -1, s.slbToSpCount = -7; },
         [](const AllPages& p, const ConversionSettings& s) {
             EXPECT_EQ("", p.html.maxLinkDepth);
             EXPECT_EQ("", p.text.slbToSpCount);
             EXPECT_EQ(-1, s.maxLinkDepth);
             EXPECT_EQ(0, s.slbToSpCount);
         }},
        {"tab conversion out of range shows None",
         [](ConversionSettings& s) { s.tabConvert = 5; },
         [](const AllPages& p, const ConversionSettings& s) {
             EXPECT_EQ(0, p.text.tabConvert);
             EXPECT_EQ(0, s.tabConvert);
         }},
        {"nonzero page bounds shows Soft, stored 1",
         [](ConversionSettings& s) { s.softPageBounds = 7; },
         [](const AllPages& p, const ConversionSettings& s) {
             EXPECT_EQ(1, p.options.pageBounds);
             EXPECT_EQ(1, s.softPageBounds);
         }},
        {"zero page bounds shows Hard",
         [](ConversionSettings& s) { s.softPageBounds = 0; },
         [](const AllPages& p, const ConversionSettings& s) {
             EXPECT_EQ(0, p.options.pageBounds);
             EXPECT_EQ(0, s.softPageBounds);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionSettings s = Defaults();
        c.set(s);
        AllPages pages;
        pages.Load(s);
        // The plug-in stores the pages into the settings it loaded them from.
        ConversionSettings back = s;
        pages.Store(back);
        c.check(pages, back);
    }
}

// Reading stops at the first character that doesn't continue the number, so "12a" gives 12 and "1
// 2" gives 1. Text without a leading number gives 0, and values beyond 32 bits stop at the nearest
// limit instead of wrapping.
TEST(ConfigSheetRules, NumbersAreTheLeadingDecimalOfTheText) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"12", 12},       {"12a", 12},     {"", 0},          {"abc", 0},   {" 7", 7},
                 {"-5", -5},       {"+9", 9},       {"007", 7},       {"1 2", 1},   {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(c.value, LeadingNumber(c.text)) << c.text;
}

// A step is refused when the held result equals the number already there: 100 + 1 is held at 100.
// "250" stepped down gives 249, also held at 100, but that is a change and goes through. Empty
// text counts as 0, and "3x" as 3.
TEST(ConfigSheetRules, ArrowStepsStopAtTheBoundsAndRefuseNoChange) {
    const struct {
        const char* text;
        std::int32_t delta;
        SpinRange range;
        std::int32_t value;
        bool refused;
    } cases[] = {
        {"100", 1, kCountRange, 100, true},
        {"99", 1, kCountRange, 100, false},
        {"0", -1, kCountRange, 0, true},
        {"", 1, kCountRange, 1, false},
        {"250", -1, kCountRange, 100, false},
        {"999", 1, kLinkDepthSteps, 1000, false},
        {"20000", 1, kLinkDepthSteps, 20000, true},
        {"3x", 1, kLinkDepthSteps, 4, false},
    };
    for (const auto& c : cases) {
        const SpinStep step = StepSpinValue(c.text, c.delta, c.range);
        EXPECT_EQ(c.value, step.value) << c.text;
        EXPECT_EQ(c.refused, step.refused) << c.text;
    }
    // The link depth's control itself is placed within 0 to 999.
    EXPECT_EQ(999, ClampToRange(20000, kLinkDepthPosition));
    EXPECT_EQ(0, ClampToRange(-3, kLinkDepthPosition));
}

}  // namespace
}  // namespace tamarack
