/*
 * Feeds CSV text from memory through HanDBaseRowReader and compares the rows and values that come
 * out. A table of short inputs fixes the rules for quotes, separators and line ends; longer texts
 * then check that the reader's buffer borders do not show in the result. ReadAll joins the two: it
 * reads until no row is left and copies the kept values of each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvMemoryFiles.h"
#include "HanDBaseCsvReader.h"

namespace csvcore {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ReadAll(const std::string& text, std::uint8_t separator = ',') {
    MemoryFiles files;
    files.inputs["in"] = palmdb::Bytes(text.begin(), text.end());
    auto input = files.OpenInput("in");
    // The reader works on the input it is given, so the input has to stay alive until the last row
    // is read.
    HanDBaseRowReader reader(*input, separator);
    Rows rows;
    HanDBaseRow row;
    while (reader.ReadCsvRecord(row)) {
        std::vector<std::string> values;
        // FieldCount can exceed the number of values kept, so the loop also stops at the field
        // limit. Values are copied because the same row object is filled again by the next read.
        for (int k = 0; k < row.FieldCount() && k < kHanDBaseFieldCount; ++k) values.emplace_back(row.Value(k));
        rows.push_back(values);
    }
    return rows;
}

// The separator comes last with a default, so a case names it just where it is not a comma.
struct ReaderCase {
    const char* name;
    std::string input;
    Rows rows;
    std::uint8_t separator = ',';
};

class HanDBaseReaderCases : public testing::TestWithParam<ReaderCase> {};

TEST_P(HanDBaseReaderCases, SplitsRowsAndValues) {
    EXPECT_EQ(ReadAll(GetParam().input, GetParam().separator), GetParam().rows);
}

using namespace std::string_literals;

// Outside quotes, a second CR or LF directly after the first belongs to the same line end,
// whichever the two are: "\n\n" ends one row, while in "a\n\r\nb" the third byte ends an empty
// row. Inside quotes each LF or NUL becomes a CR, so CR LF is kept as two CRs. GoogleTest needs
// the case names to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, HanDBaseReaderCases,
    testing::Values(
        ReaderCase{"QuotedSeparator", "a,\"b,c\",d", {{"a", "b,c", "d"}}},
        ReaderCase{"DoubledQuote", "\"x\"\"y\"", {{"x\"y"}}},
        ReaderCase{"QuotedLineBreakKeptAsCrCr", "\"a\r\nb\",c\r\nd", {{"a\r\rb", "c"}, {"d"}}},
        ReaderCase{"QuotedNulAndLfBecomeCr", "\"a\0b\nc\""s, {{"a\rb\rc"}}},
        ReaderCase{"QuotedControlBytesAreData", "\"\x01\t\x0b\x0c within a quoted value\r\x08\",x"s,
                   {{"\x01\t\x0b\x0c within a quoted value\r\x08", "x"}}},
        ReaderCase{"CrLfCrLfMakesEmptyRow", "a\r\n\r\nb", {{"a"}, {}, {"b"}}},
        ReaderCase{"LfLfIsOneLineEnd", "a\n\nb", {{"a"}, {"b"}}},
        ReaderCase{"CrCrIsOneLineEnd", "a\r\rb", {{"a"}, {"b"}}},
        ReaderCase{"LfCrThenLf", "a\n\r\nb", {{"a"}, {}, {"b"}}},
        ReaderCase{"NulEndsRow", "a\0b"s, {{"a"}, {"b"}}},
        ReaderCase{"TrailingSeparator", "a,\n", {{"a", ""}}},
        ReaderCase{"QuotedThenTrailingSeparator", "\"a\",", {{"a", ""}}},
        ReaderCase{"LeadingAndDoubledSeparators", ",a,,b", {{"", "a", "", "b"}}},
        ReaderCase{"ClosedQuoteFollowedByByte", "\"x\"y,z", {{"x", "y", "z"}}},
        ReaderCase{"LastRowWithoutLineEnd", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        ReaderCase{"UnclosedQuoteRunsToEnd", "\"abc\ndef", {{"abc\rdef"}}},
        ReaderCase{"StrayQuoteEndsUnquotedValue", "ab\"c,d", {{"ab", "c", "d"}}},
        ReaderCase{"StrayQuoteBeforeSeparator", "a\",b\nc", {{"a", "b"}, {"c"}}},
        ReaderCase{"StrayDoubledQuoteIsData", "ab\"\"c", {{"ab\"c"}}},
        ReaderCase{"SemicolonSeparator", "a,b;c", {{"a,b", "c"}}, ';'},
        ReaderCase{"HighSeparator", "a\x80" "b", {{"a", "b"}}, 0x80},
        ReaderCase{"EmptyInput", "", {}},
        ReaderCase{"OnlyLineEnds", "\r\n\n", {{}, {}}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// The count goes on past the 30 stored values, so index 29 is the last one that can be read. The
// final call shows that the five others were used up with their row.
TEST(HanDBaseReader, KeepsThirtyValuesAndCountsTheRest) {
    std::string line;
    for (int k = 1; k <= 35; ++k) line += (k > 1 ? "," : "") + std::to_string(k);
    MemoryFiles files;
    files.inputs["in"] = palmdb::Bytes(line.begin(), line.end());
    auto input = files.OpenInput("in");
    HanDBaseRowReader reader(*input, ',');
    HanDBaseRow row;
    ASSERT_TRUE(reader.ReadCsvRecord(row));
    EXPECT_EQ(row.FieldCount(), 35);
    EXPECT_EQ(row.Value(29), "30");
    EXPECT_FALSE(reader.ReadCsvRecord(row));
}

TEST(HanDBaseReader, RowsSpanningReadBuffers) {
    // Values longer than the reader's buffer must come out whole.
    std::string big(200000, 'x');
    std::string text = big + ",\"" + big + "\"\"" + big + "\"\n" + big;
    Rows rows = ReadAll(text);
    ASSERT_EQ(rows.size(), 2u);
    // The second value is 400001 characters: the doubled quote in its middle becomes one.
    EXPECT_EQ(rows[0], (std::vector<std::string>{big, big + "\"" + big}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{big}));
}

TEST(HanDBaseReader, DoubledQuoteAroundTheEndOfARead) {
    // The doubled quote comes whole in one read, or split across two, in a
    // kept value and in one past the 30th that is only read past.
    const std::string skipped = std::string(29, ',') + ",\"s\"\"t\"\"\"";
    // The opening quote and the x's take up "before" bytes, so the doubled quote starts at that
    // offset. At kInputChunk - 1 its two halves lie on either side of a chunk's end; the other
    // offsets put it wholly before or after.
    for (std::size_t before = kInputChunk - 4; before <= kInputChunk + 1; ++before) {
        const std::string text = "\"" + std::string(before - 1, 'x') + "\"\"y\"" + skipped + "\nnext";
        Rows rows = ReadAll(text);
        ASSERT_EQ(rows.size(), 2u) << before;
        ASSERT_EQ(rows[0].size(), 30u) << before;
        EXPECT_EQ(rows[0][0], std::string(before - 1, 'x') + "\"y") << before;
        // Thirty separators make the quoted value the 31st. The next row comes out right only if
        // its doubled quotes did not end it too early or too late.
        EXPECT_EQ(rows[1], std::vector<std::string>{"next"}) << before;
    }
}

}  // namespace
}  // namespace csvcore
