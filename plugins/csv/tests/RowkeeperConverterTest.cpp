/*
 * Checks the conversion of CSV text to a Rowkeeper database, with input and output held in memory.
 * Convert runs one conversion and gathers its result, message, bytes and progress, and has two
 * readers describe each database written and compares their answers. RecordsOf turns the bytes
 * back into rows for the splitting tests, while other tests compare exact bytes. The rest cover
 * quotes and rows that meet the end of a read, the record limit and the failures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvMemoryFiles.h"
#include "CsvPdbOracle.h"
#include "RowkeeperConverter.h"
#include "RecordedReport.h"

namespace csvcore {
namespace {

using palmdb::Bytes;
using palmdb::GetU16BE;
using palmdb::GetU32BE;
using Records = std::vector<std::vector<std::string>>;
using namespace std::string_literals;

using csvtest::RecordedReport;

// `outputsCreated` counts outputs opened, while `written` says that one was committed. A failed
// write has the first without the second.
struct Outcome {
    int result = -1;
    std::string message;
    Bytes database;
    bool written = false;
    int outputsCreated = 0;
    std::vector<std::string> progress;
};

// `files` is taken by value, so a test can preset failures in it and the caller's copy stays as it
// was.
Outcome Convert(const std::string& csv, std::uint8_t separator = ',', MemoryFiles files = {}) {
    files.inputs["in.csv"] = Bytes(csv.begin(), csv.end());
    RecordedReport report;
    Outcome o;
    // Old text in the message shows whether a success clears it.
    o.message = "stale";
    o.result = ConvertCsvToRowkeeper(files, report, "in.csv", "out.PDB", "in_CSV", separator, o.message);
    auto found = files.committed.find("out.PDB");
    o.written = found != files.committed.end();
    if (o.written) {
        o.database = found->second;
        // Every database written is read back by the independent reader too.
        EXPECT_EQ(csvtest::DescribeWithPalmPdb(o.database), csvtest::DescribeOurselves(o.database));
    }
    o.outputsCreated = files.outputsCreated;
    o.progress = report.calls;
    return o;
}

// Reads the records back by the entry list and each record's field count.
Records RecordsOf(const Bytes& db) {
    Records records;
    // The record count is at byte 76 and the 8-byte entries start at 78, each with its record's
    // offset in the first four bytes.
    std::size_t count = GetU16BE(db.data() + 76);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = GetU32BE(db.data() + 78 + 8 * i);
        // Entries hold no length: a record ends where the next one starts, and the last at the end
        // of the database.
        std::size_t end = i + 1 < count ? GetU32BE(db.data() + 78 + 8 * (i + 1)) : db.size();
        std::size_t fields = GetU16BE(db.data() + at);
        at += 2;
        std::vector<std::string> record;
        for (std::size_t f = 0; f < fields; ++f) {
            // Each value has a zero before and after it, so "a" is 00 61 00 and an empty value is
            // 00 00.
            EXPECT_EQ(db.at(at), 0) << "field " << f << " of record " << i;
            std::size_t close = at + 1;
            while (close < end && db[close] != 0) ++close;
            record.emplace_back(db.begin() + static_cast<std::ptrdiff_t>(at + 1), db.begin() + static_cast<std::ptrdiff_t>(close));
            at = close + 1;
        }
        // The fields must use up the record exactly; stray or missing bytes fail here.
        EXPECT_EQ(at, end) << "record " << i;
        records.push_back(record);
    }
    return records;
}

TEST(RowkeeperConverter, GoldenBytes) {
    Outcome o = Convert("a,b\r\n\r\nc\r\n");
    ASSERT_EQ(o.result, kRowkeeperSucceeded) << o.message;
    EXPECT_EQ(o.message, "");
    // The header and two entries take 78 + 16 bytes and two zeros follow, so the first record is
    // at 96, hex 60. It takes 2 + 3 + 3 = 8 bytes, which puts the second at hex 68. The blank line
    // between the rows makes no record.
    EXPECT_EQ(csvtest::Hex(o.database),
              "696e5f4353560000000000000000000000000000000000000000000000000000"
              "0200" "0000" "06d144ae" "06d144ae" "00000000" "00000000" "00000000" "00000000"
              "4d435356" "4d416262" "00000000" "00000000" "0002"
              "00000060" "406f8000" "00000068" "406f8002" "0000"
              "0002" "006100" "006200"
              "0001" "006300");
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct RowsCase {
    const char* name;
    std::string csv;
    Records records;
    std::uint8_t separator = ',';
};

class RowkeeperRows : public testing::TestWithParam<RowsCase> {};

TEST_P(RowkeeperRows, RecordsAndFields) {
    Outcome o = Convert(GetParam().csv, GetParam().separator);
    ASSERT_EQ(o.result, kRowkeeperSucceeded) << o.message;
    EXPECT_EQ(RecordsOf(o.database), GetParam().records);
}

// In `"a"b,c",d` the second quote is not followed by a separator, so it is dropped and the value
// stays quoted: the comma after b is data, and the quote before the next comma closes it as
// `ab,c`. A line break ends even a quoted value, so the quote in the next line's `b"` is plain
// data. "a\x80" and "b\n" are separate literals because the hex escape would otherwise take in the
// b.
INSTANTIATE_TEST_SUITE_P(
    Table, RowkeeperRows,
    testing::Values(
        RowsCase{"LfLineEnds", "a,b\n\nc\n", {{"a", "b"}, {"c"}}},
        RowsCase{"CrLineEnds", "a,b\r\rc\r", {{"a", "b"}, {"c"}}},
        RowsCase{"LastLineWithoutLineEnd", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        RowsCase{"TrailingSeparator", "a,\n", {{"a", ""}}},
        RowsCase{"LeadingSeparator", ",a\n", {{"", "a"}}},
        RowsCase{"OnlySeparators", ",,\n", {{"", "", ""}}},
        RowsCase{"BlankLineCounts", " \n", {{" "}}},
        RowsCase{"QuotedSeparatorKept", "\"a,b\",c", {{"a,b", "c"}}},
        RowsCase{"DoubledQuote", "\"x\"\"y\"", {{"x\"y"}}},
        RowsCase{"QuoteInUnquotedFieldIsData", "5\" disk,b", {{"5\" disk", "b"}}},
        RowsCase{"StrayQuoteInQuotedFieldDropped", "\"a\"b,c\",d", {{"ab,c", "d"}}},
        RowsCase{"QuotedFieldEndsAtLineBreak", "\"a\r\nb\"", {{"a"}, {"b\""}}},
        RowsCase{"QuoteThenLineEnd", "\"a\"\nb", {{"a"}, {"b"}}},
        RowsCase{"SemicolonSeparator", "a,b;c\n", {{"a,b", "c"}}, ';'},
        RowsCase{"HighSeparator", "a\x80" "b\n", {{"a", "b"}}, 0x80}),
    [](const testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

TEST(RowkeeperConverter, NulInsideFieldReadsBackAsStored) {
    // RecordsOf splits at NUL, so check this record's bytes directly.
    Outcome o = Convert("a\0b,c"s);
    ASSERT_EQ(o.result, kRowkeeperSucceeded);
    // With one record the data starts at 78 + 8 + 2 = 88. The NUL is stored as it came, inside the
    // value: 00 61 00 62 00.
    EXPECT_EQ(csvtest::Hex(o.database, 88), "0002" "0061006200" "006300");
}

TEST(RowkeeperConverter, LongRowSplitsByTheSameRules) {
    // A row runs across the end of the first read.
    std::string first(40000, 'x');
    std::string second(20000, 'y');
    const std::string row = first + ",\"" + second + "\"\r\n";
    std::string csv;
    Records records;
    // Rows of 60005 bytes are added until the text is longer than one read, so the last row
    // crosses the boundary.
    while (csv.size() <= csvcore::kInputChunk) {
        csv += row;
        records.push_back({first, second});
    }
    Outcome o = Convert(csv);
    ASSERT_EQ(o.result, kRowkeeperSucceeded);
    EXPECT_EQ(RecordsOf(o.database), records);
}

TEST(RowkeeperConverter, DoubledQuoteAroundTheEndOfARead) {
    // Rows of 60000 bytes put the doubled quote of the third whole into one
    // read or split across two.
    const std::string filler = std::string(60000 - 1, 'z') + "\n";
    // `before` is the offset of the first of the two quotes. At kInputChunk - 1 the pair is split
    // between reads; lower values keep it in the first read and higher ones in the second.
    for (std::size_t before = csvcore::kInputChunk - 4; before <= csvcore::kInputChunk + 1; ++before) {
        // Two filler rows and the opening quote come before the value. kInputChunk must be at
        // least 120005, or this unsigned subtraction wraps round.
        const std::string value(before - 2 * filler.size() - 1, 'x');
        Outcome o = Convert(filler + filler + "\"" + value + "\"\"y\",b\nnext");
        ASSERT_EQ(o.result, kRowkeeperSucceeded) << before;
        const Records records = RecordsOf(o.database);
        ASSERT_EQ(records.size(), 4u) << before;
        EXPECT_EQ(records[2], (std::vector<std::string>{value + "\"y", "b"})) << before;
        EXPECT_EQ(records[3], std::vector<std::string>{"next"}) << before;
    }
}

TEST(RowkeeperConverter, EntryAttributesAndUniqueIds) {
    Outcome o = Convert("a\nb\nc\n");
    ASSERT_EQ(o.result, kRowkeeperSucceeded);
    // The last four bytes of an entry are an attribute byte, 40, and a three-byte id that starts
    // at 6f8000 and goes up by two.
    EXPECT_EQ(csvtest::Hex(o.database, 78 + 4, 78 + 8), "406f8000");
    EXPECT_EQ(csvtest::Hex(o.database, 86 + 4, 86 + 8), "406f8002");
    EXPECT_EQ(csvtest::Hex(o.database, 94 + 4, 94 + 8), "406f8004");
    EXPECT_EQ(o.progress, (std::vector<std::string>{"-1/3 in_CSV", "0/3 in_CSV", "1/3 in_CSV", "2/3 in_CSV"}));
}

TEST(RowkeeperConverter, Failures) {
    MemoryFiles noDestination;
    noDestination.failCreate = true;
    MemoryFiles failingWrite;
    failingWrite.failCommit = true;
    std::string tooMany;
    // The `<=` makes one row more than the limit.
    for (std::uint64_t i = 0; i <= kRowkeeperMaxRecords; ++i) tooMany += "x\n";
    struct Case {
        const char* name;
        std::string csv;
        MemoryFiles files;
        std::string message;
        bool createsOutput;
    };
    // `createsOutput` tells apart two failures with the same message: a refused create counts no
    // output, a failed commit counts one. Too many records must be noticed before the output is
    // created.
    const Case cases[] = {
        {"OnlyLineEnds", "\r\n\n\r", {}, "Source file is empty: in.csv", false},
        {"EmptyFile", "", {}, "Source file is empty: in.csv", false},
        {"TooManyRecords", tooMany, {}, "Source file has more than 65535 records: record 65536 does not fit: in.csv", false},
        {"DestinationNotCreated", "a\n", noDestination, "problem opening out file: out.PDB", false},
        {"WriteFailed", "a\n", failingWrite, "problem opening out file: out.PDB", true},
    };
    for (const Case& c : cases) {
        Outcome o = Convert(c.csv, ',', c.files);
        EXPECT_EQ(o.result, kRowkeeperFailed) << c.name;
        EXPECT_EQ(o.message, c.message) << c.name;
        EXPECT_FALSE(o.written) << c.name;
        EXPECT_EQ(o.outputsCreated, c.createsOutput ? 1 : 0) << c.name;
    }
}

TEST(RowkeeperConverter, MostRecordsTheCountHolds) {
    std::string csv;
    for (std::uint64_t i = 0; i < kRowkeeperMaxRecords; ++i) csv += "x\n";
    Outcome o = Convert(csv);
    ASSERT_EQ(o.result, kRowkeeperSucceeded) << o.message;
    EXPECT_EQ(GetU16BE(o.database.data() + 76), 65535);
    // The last entry has index 65534, so its id is 6f8000 + 2 * 65534 = 717ffc, which still fits
    // three bytes.
    EXPECT_EQ(csvtest::Hex(o.database, 78 + 8 * 65534 + 4, 78 + 8 * 65535), "40717ffc");
}

TEST(RowkeeperConverter, MissingInput) {
    MemoryFiles files;
    RecordedReport report;
    std::string message;
    // Called directly, because Convert puts an in.csv in place for each run.
    EXPECT_EQ(ConvertCsvToRowkeeper(files, report, "C:\\in\\x.csv", "o.PDB", "x_CSV", ',', message), kRowkeeperFailed);
    EXPECT_EQ(message, "problem opening input file: C:\\in\\x.csv");
}

TEST(RowkeeperConverter, PalmPdbReadsTheDatabase) {
    Outcome o = Convert("Ann;\"x;y\"\r\nBob\r\n", ';');
    ASSERT_EQ(o.result, kRowkeeperSucceeded) << o.message;
    // The times are 06d144ae from the golden bytes in decimal. Each record shows its field count
    // and then its values between zeros; the quoted semicolon stays in the second value as 3b.
    EXPECT_EQ(csvtest::DescribeWithPalmPdb(o.database),
              "name=in_CSV type=MCSV creator=MAbb version=0 ctime=114377902 mtime=114377902 modnum=0 "
              "attributes=LaunchableData,launchable\n"
              "appinfo=\n"
              "0 6f8000 Dirty,dirty " "0002" "00416e6e00" "00783b7900\n"
              "0 6f8002 Dirty,dirty " "0001" "00426f6200\n");
}

}  // namespace
}  // namespace csvcore
