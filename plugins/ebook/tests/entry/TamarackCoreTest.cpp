// The plug-in's portable logic: settings to options, progress positions and
// the database name.
#include <gtest/gtest.h>

#include <cstring>

#include "ConversionSettings.h"
#include "DatabaseName.h"
#include "ProgressMap.h"
#include "TestHost.h"

namespace tamarack {
namespace {

// Collects the reported positions in order. The callback is a static function with an untyped
// sink, so it gets its Recorder back by casting that pointer.
struct Recorder {
    std::vector<int> positions;
    static void Report(void* sink, int position, const char* context) {
        EXPECT_STREQ(context, "book");
        static_cast<Recorder*>(sink)->positions.push_back(position);
    }
};

// Runs the stages through one ProgressState, because a percentage is placed by the stage reported
// before it. Each call must return 1, even for a stage that reports nothing.
std::vector<int> Positions(const std::vector<std::pair<int, int>>& stages) {
    Recorder recorder;
    ProgressState state;
    state.context = "book";
    state.report = &Recorder::Report;
    state.sink = &recorder;
    for (auto [stage, percent] : stages) {
        std::int32_t argument = percent;
        EXPECT_EQ(MapProgressStage(state, stage, &argument), 1);
    }
    return recorder.positions;
}

TEST(MapProgressStage, PlacesEachStageInItsRange) {
    const struct {
        const char* name;
        // Pairs of stage and percent. Stage 9 carries a percentage of the current stage; the other
        // stages move to a new range, and their second number is just a filler 0.
        std::vector<std::pair<int, int>> stages;
        // Fractions are cut: 33 percent of the range 0 to 50 is 16. Repeated stage 7 halves the
        // distance left to 25, giving 12, 18, 21, 23, 24, and stage 8 does the same from 25
        // towards 50. Half way through a linked document at 12, with the next at 18, is 15. In the
        // range 50 to 100, 101 percent still cuts to 100, but 102 gives 101 and is dropped.
        std::vector<int> positions;
    } cases[] = {
        {"plain text", {{5, 0}, {9, 50}, {9, 100}, {6, 0}, {9, 50}, {9, 100}}, {0, 25, 50, 50, 75, 100}},
        {"doc import", {{4, 0}, {9, 33}}, {0, 16}},
        {"linked documents", {{0, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}},
         {0, 1, 12, 18, 21, 23, 24, 24}},
        {"images", {{1, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}}, {25, 26, 37, 43, 46, 48, 49, 49}},
        {"percent within a linked document", {{0, 0}, {7, 0}, {7, 0}, {9, 50}}, {0, 1, 12, 15}},
        {"extra records and writing after html", {{2, 0}, {9, 100}, {3, 0}, {9, 40}}, {50, 75, 75, 85}},
        {"unknown stage reports nothing", {{5, 0}, {12, 0}, {9, 100}}, {0, 50}},
        {"beyond 100 is not reported", {{6, 0}, {9, 101}, {9, 102}}, {50, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(Positions(c.stages), c.positions) << c.name;
    ProgressState silent;  // no host callback
    // A null argument is accepted for a stage that carries no percentage.
    EXPECT_EQ(MapProgressStage(silent, 5, nullptr), 1);
}

TEST(OptionsFromSettings, TurnsSwitchesAndCountsIntoTheOptionBlock) {
    ConversionSettings s;
    DefaultSettings(s);
    ebook::OptionBlock o = OptionsFromSettings(s, false);
    EXPECT_EQ(o.plainText, 0);
    EXPECT_EQ(o.removeCR, 1);
    // A switch that is off gives -1, which keeps it apart from a count of 0.
    EXPECT_EQ(o.singleBreakSpaces, -1);
    EXPECT_EQ(o.tabLineBreaks, -1);
    EXPECT_EQ(o.tabSpaces, -1);
    EXPECT_EQ(o.maxLinkDepth, 3);
    EXPECT_EQ(o.maxWidth, 156);
    EXPECT_EQ(o.includeAltText, 1);

    s.convertSLBtoSP = 1;
    // With the switch on, a count of 0 must arrive as 0 and not as the -1 that means off.
    s.slbToSpCount = 0;
    // The value 1 turns tabs into line breaks and 2 turns them into spaces; the count not chosen
    // stays -1. The counts 2 and 8 expected below come from DefaultSettings.
    s.tabConvert = 1;
    EXPECT_EQ(OptionsFromSettings(s, true).singleBreakSpaces, 0);
    EXPECT_EQ(OptionsFromSettings(s, true).tabLineBreaks, 2);
    EXPECT_EQ(OptionsFromSettings(s, true).tabSpaces, -1);
    s.tabConvert = 2;
    EXPECT_EQ(OptionsFromSettings(s, true).tabLineBreaks, -1);
    EXPECT_EQ(OptionsFromSettings(s, true).tabSpaces, 8);
    EXPECT_EQ(OptionsFromSettings(s, true).plainText, 1);
}

TEST(LoadedValue, ClampsCountsToTheSheetsRangesAndNormalisesSwitches) {
    // Finds a setting by its stored name. An unknown name records a failure, which doesn't end the
    // function, so the first field is returned to keep the reference valid.
    auto field = [](const char* name) -> const SettingField& {
        for (const SettingField& f : kSettingFields)
            if (std::string(f.valueName) == name) return f;
        ADD_FAILURE() << name;
        return kSettingFields[0];
    };
    const struct {
        const char* name;
        std::int32_t stored;
        // Tab and line-break counts are held to 0 to 100. MaxLinkDepth has only an upper bound, so
        // -1 and the lowest 32-bit value pass unchanged. A switch turns any nonzero value, here
        // -9, into 1.
        std::int32_t loaded;
    } cases[] = {
        {"TabToSPCount", 0x7FFFFFFF, 100}, {"TabToSPCount", 100, 100}, {"TabToSPCount", -5, 0},
        {"TabToLBCount", 101, 100},        {"SLBtoSPCount", 1000, 100}, {"SLBtoSPCount", 0, 0},
        {"MaxLinkDepth", 20001, 20000},    {"MaxLinkDepth", 20000, 20000}, {"MaxLinkDepth", -1, -1},
        {"MaxLinkDepth", -2147483647 - 1, -2147483647 - 1},  // any negative depth follows every link
        {"MaxWidth", 70000, 0xFFFF},       {"MaxWidth", 156, 156},
        {"TabConvert", 7, 7},  // any value but 1 and 2 leaves tabs alone
        {"HTMLFiles", -9, 1},              {"Dither", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadedValue(field(c.name), c.stored), c.loaded) << c.name << " " << c.stored;
}

// Only the last four characters count, dot included: ".txt" alone matches, "txt" is too short, and
// "b.txt.htm" ends in something else.
TEST(HasTextFileName, ComparesTheEndWithoutCase) {
    EXPECT_TRUE(HasTextFileName("C:\\a\\b.TXT"));
    EXPECT_TRUE(HasTextFileName(".txt"));
    EXPECT_FALSE(HasTextFileName("b.txt.htm"));
    EXPECT_FALSE(HasTextFileName("txt"));
}

TEST(ChooseDatabaseName, PrefersTheDatabaseNameThenTheTitleThenTheBaseName) {
    ebook::test::TestHost host;
    // 78 bytes are a bare Palm database header with no records, which is enough for the name to be
    // read.
    ebook::test::Bytes doc(78, 0);
    const char longName[] = "A Doc name that runs past thirty-one";
    // Copies 32 characters and no NUL, so the name field is unterminated and the reader has to
    // stop at 31 by itself.
    std::memcpy(doc.data(), longName, 32);
    // Type and creator at 60 mark the header as a Doc database, which makes its name eligible.
    std::memcpy(doc.data() + 60, "TEXtREAd", 8);
    host.PutFile("mem:doc", doc);
    host.PutFile("mem:page", {'<', 'p', '>'});
    const std::string base = "a.base.name.with.dots.that.runs.long";
    EXPECT_EQ(ChooseDatabaseName(host.table(), "mem:doc", base, nullptr), "A Doc name that runs past thirt");
    auto title = [](const ebook::HostIoTable&, const char*, std::string& t) {
        t = "The title of this page, which is long";
        return true;
    };
    // Reports success with an empty title, so the return value alone must not be enough to choose
    // the title.
    auto noTitle = [](const ebook::HostIoTable&, const char*, std::string& t) {
        t.clear();
        return true;
    };
    EXPECT_EQ(ChooseDatabaseName(host.table(), "mem:page", base, title), "The title of this page, which i");
    // The base name is cut at 31 characters as well, and its dots are not taken for extensions.
    EXPECT_EQ(ChooseDatabaseName(host.table(), "mem:page", base, noTitle), "a.base.name.with.dots.that.runs");
    EXPECT_EQ(ChooseDatabaseName(host.table(), "mem:missing", "short", nullptr), "short");

    // The plug-in's reader: the page's TITLE, cut to 31 characters.
    const std::string page = "<HEAD><TITLE> A  page &amp; its title, forty characters </TITLE>";
    host.PutFile("mem:titled.htm", ebook::test::Bytes(page.begin(), page.end()));
    // Outer blanks go, the double blank shrinks to one and the entity becomes a single character
    // before the cut, so the 31 characters are counted in the cleaned title.
    EXPECT_EQ(ChooseDatabaseName(host.table(), "mem:titled.htm", base, &ReadHtmlTitle),
              "A page & its title, forty chara");
    EXPECT_EQ(ChooseDatabaseName(host.table(), "mem:page", base, &ReadHtmlTitle), "a.base.name.with.dots.that.runs");
    // A file that can't be opened has no title, so the base name is used instead of failing.
    EXPECT_EQ(ChooseDatabaseName(host.table(), "mem:missing", "short", &ReadHtmlTitle), "short");
}

}  // namespace
}  // namespace tamarack
