/*
 * Converts CSV text held in memory to a HanDBase database and compares the bytes, messages and
 * progress calls with expected ones. Convert runs one conversion and has the result read by two
 * readers that must agree. MasterOf and DataRecord then cut single records out of it, while
 * ExpectedMasterRecord builds the master record to compare with. Records come in a fixed order:
 * the master, 30 pop-up lists, then one record per data row, so a database without data rows has
 * 31 records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CsvMemoryFiles.h"
#include "CsvPdbOracle.h"
#include "HanDBaseConverter.h"
#include "HanDBaseRecords.h"
#include "RecordedReport.h"
#include "palmdb/HandheldLimits.h"

namespace csvcore {
namespace {

using palmdb::Bytes;
using palmdb::GetU16BE;
using palmdb::GetU32BE;

using csvtest::RecordedReport;

struct Outcome {
    // Conversions return 1 or 0, so -1 cannot pass for either when no result was stored.
    int result = -1;
    std::string message;
    Bytes database;
    bool written = false;
    std::vector<std::string> progress;
};

// The files are taken by value: a test can pass a set prepared to fail, and nothing written here
// reaches the caller's copy.
Outcome Convert(const std::string& csv, HandBaseOptions options = {}, MemoryFiles files = {}) {
    files.inputs["in.csv"] = Bytes(csv.begin(), csv.end());
    RecordedReport report;
    Outcome outcome;
    outcome.result = ConvertCsvToHanDBase(files, report, "in.csv", "out.PDB", "abc", options, outcome.message);
    // The database is looked up among the committed files, so an output that was created but never
    // committed counts as not written.
    auto found = files.committed.find("out.PDB");
    outcome.written = found != files.committed.end();
    if (outcome.written) {
        outcome.database = found->second;
        // Every database written is read back by the independent reader too.
        EXPECT_EQ(csvtest::DescribeWithPalmPdb(outcome.database), csvtest::DescribeOurselves(outcome.database));
    }
    outcome.progress = report.calls;
    return outcome;
}

// The master record rebuilt from its tables: zeros, then the given values.
Bytes ExpectedMasterRecord(const std::vector<HanDBaseField>& used) {
    Bytes m(kMasterRecordSize, 0);
    auto put = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) m[at++] = b;
    };
    put(0, {0, 0, 0, 1});
    put(92, {0, 0, 0xFD, 0xE8});
    put(184, {0, 0, 0xFD, 0xE8});
    put(188, {0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0x00, 0x1F, 0x00, 0x00, 0x01, 0x01});
    // The 30 field entries are 56 bytes each from offset 222, so the second is at 278 and the
    // table ends at 1902, where the next values go.
    for (std::size_t k = 0; k < 30; ++k) {
        std::size_t at = 222 + 56 * k;
        // Fields past those in use are still filled in: type 0, width 40 and a name numbered from
        // 1.
        HanDBaseField field = k < used.size() ? used[k] : HanDBaseField{0, 40, "Field " + std::to_string(k + 1)};
        put(at, {static_cast<std::uint8_t>(field.type >> 8), static_cast<std::uint8_t>(field.type),
                 static_cast<std::uint8_t>(field.width >> 8), static_cast<std::uint8_t>(field.width),
                 field.type == 12 ? std::uint8_t{1} : std::uint8_t{0}, 0, 0x00, 0x3A, 0x01, 0x01});
        put(at + 34, {0x00, 0xFF});
        // The name has the last 20 bytes of its 56-byte entry; copying at most 19 characters
        // leaves a zero after it.
        for (std::size_t i = 0; i < field.name.size() && i < 19; ++i) m[at + 36 + i] = field.name[i];
    }
    put(1902, {0xFF, 0x00});
    put(1946, {0x02, 0x00});
    for (std::uint8_t k = 0; k < 30; ++k) m[1948 + k] = k;
    return m;
}

// Finds the master by the record count: a 78-byte header, 8 bytes per entry, then 2 zero bytes and
// 40 of application info. With 32 records that is 78 + 256 + 42 = 376. The database must have been
// written, so callers check the result first.
Bytes MasterOf(const Outcome& outcome) {
    std::size_t recordCount = GetU16BE(outcome.database.data() + 76);
    std::size_t at = 78 + 8 * recordCount + 42;
    return Bytes(outcome.database.begin() + at, outcome.database.begin() + at + kMasterRecordSize);
}

// Body of data record i (from 0), by the entry list.
Bytes DataRecord(const Bytes& db, std::size_t i) {
    std::size_t count = GetU16BE(db.data() + 76);
    // Entry 0 is the master and entries 1 to 30 are the pop-up lists.
    std::size_t entry = 31 + i;
    std::size_t from = GetU32BE(db.data() + 78 + 8 * entry);
    // A record's length is not stored; it ends where the next one begins, and the last at the end
    // of the file.
    std::size_t to = entry + 1 < count ? GetU32BE(db.data() + 78 + 8 * (entry + 1)) : db.size();
    return Bytes(db.begin() + from, db.begin() + to);
}

// Pins the whole layout for the smallest ordinary input. The master's 2152 bytes run from 376 to
// 2528, the 30 lists take 90 more, and the data record's 15 bytes from 2618 give 2633.
TEST(HanDBaseConverter, OneRowWithoutNamesGoldenBytes) {
    Outcome o = Convert("a,b,c\r\n");
    ASSERT_EQ(o.result, 1) << o.message;
    ASSERT_EQ(o.database.size(), 2633u);
    EXPECT_EQ(csvtest::Hex(o.database, 0, 78),
              "6162630000000000000000000000000000000000000000000000000000000000"
              "0008" "0000" "3548e7fe" "3548e803" "00000000" "00000056" "00000150" "00000000"
              "506d4442" "506d4442" "00000000" "00000000" "0020");
    // Entries: master at 376, pop-up lists 3 bytes apart from 2528, data at 2618.
    std::string entries = "0000017800000000";
    for (int k = 0; k < 30; ++k) {
        char item[17];
        // Sixteen hex digits and the closing NUL just fill the 17 characters.
        std::snprintf(item, sizeof item, "%08x00000000", 2528 + 3 * k);
        entries += item;
    }
    entries += "00000a3a00000000";
    EXPECT_EQ(csvtest::Hex(o.database, 78, 334), entries);
    EXPECT_EQ(o.database[334], 0);
    EXPECT_EQ(o.database[335], 0);
    EXPECT_EQ(Bytes(o.database.begin() + 336, o.database.begin() + 376), Bytes(40, 0));
    // Without a names row the fields are called "Field 1" and so on, and the width is the longest
    // value plus 10, here 1 + 10.
    EXPECT_EQ(MasterOf(o), ExpectedMasterRecord({{1, 11, "Field 1"}, {1, 11, "Field 2"}, {1, 11, "Field 3"}}));
    EXPECT_EQ(Bytes(o.database.begin() + 2528, o.database.begin() + 2618), Bytes(90, 0));
    // Each value has a two-byte length, low byte first, that counts the closing NUL: "a" is 02 00
    // 61 00. FF FF ends the values.
    EXPECT_EQ(csvtest::Hex(o.database, 2618), "00" "02006100" "02006200" "02006300" "ffff");
}

// With the sole row taken for names there is no value to measure, so the width stays 40. One entry
// fewer than with a data row moves the application info from 336 to 328 and the master to 368.
TEST(HanDBaseConverter, FieldNamesRowGivesNamesAndNoData) {
    HandBaseOptions names{true, ','};
    Outcome o = Convert("a,b,c\r\n", names);
    ASSERT_EQ(o.result, 1) << o.message;
    EXPECT_EQ(GetU16BE(o.database.data() + 76), 31);
    EXPECT_EQ(GetU32BE(o.database.data() + 52), 328u);
    EXPECT_EQ(MasterOf(o), ExpectedMasterRecord({{1, 40, "a"}, {1, 40, "b"}, {1, 40, "c"}}));
    EXPECT_EQ(o.database.size(), 368u + 2152 + 90);
}

// The names option must not matter when there is no row to take names from.
TEST(HanDBaseConverter, EmptyInputMakesCompleteEmptyDatabase) {
    for (bool names : {false, true}) {
        Outcome o = Convert("", HandBaseOptions{names, ','});
        ASSERT_EQ(o.result, 1) << o.message;
        EXPECT_EQ(GetU16BE(o.database.data() + 76), 31);
        EXPECT_EQ(MasterOf(o), ExpectedMasterRecord({}));
        EXPECT_EQ(o.database.size(), 368u + 2152 + 90);
    }
}

// Field type 12 begins where the width, length plus 10, reaches 255: 244 gives 254 and type 1, 245
// gives 255 and type 12. The short second row must not lower the width.
TEST(HanDBaseConverter, LongTextFromLength245) {
    struct Case {
        std::size_t length;
        HanDBaseField field2;
    };
    for (Case c : {Case{245, {12, 255, "Field 2"}}, Case{244, {1, 254, "Field 2"}}}) {
        Outcome o = Convert("x," + std::string(c.length, 'v') + "\r\ny,z\r\n");
        ASSERT_EQ(o.result, 1) << o.message;
        EXPECT_EQ(MasterOf(o), ExpectedMasterRecord({{1, 11, "Field 1"}, c.field2})) << c.length;
    }
}

TEST(HanDBaseConverter, ThirtyFieldsAtMostAndNoEndMark) {
    std::string row;
    // The values are the single characters after '@', so the 30th is '^', 5E in the expected
    // bytes.
    for (int k = 1; k <= 35; ++k) row += (k > 1 ? "," : "") + std::string(1, static_cast<char>('@' + k));
    Outcome o = Convert(row + "\n");
    ASSERT_EQ(o.result, 1) << o.message;
    Bytes body = DataRecord(o.database, 0);
    ASSERT_EQ(body.size(), 1u + 30 * 4);
    EXPECT_EQ(csvtest::Hex(body, body.size() - 4), "02005e00");  // the 30th value, no FF FF after it
}

TEST(HanDBaseConverter, NameCutToNineteenCharacters) {
    Outcome o = Convert("abcdefghijklmnopqrstuvwxy\n", HandBaseOptions{true, ','});
    ASSERT_EQ(o.result, 1) << o.message;
    EXPECT_EQ(MasterOf(o), ExpectedMasterRecord({{1, 40, "abcdefghijklmnopqrs"}}));
}

// The first row fixes how many fields are in use: later rows are cut to that number or filled up
// with empty values, and an empty first row leaves no fields at all. Line breaks inside quotes are
// stored as LF, and runs may shrink: two CR LF pairs give two LFs, but three LFs also give two.
TEST(HanDBaseConverter, RecordBodies) {
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::string> bodies;  // hex of each data record
    };
    const Case cases[] = {
        {"EmptyMiddleRow", "a\r\n\r\nb", {"00020061 00ffff", "000000ffff", "00020062 00ffff"}},
        {"QuotedLineBreakBecomesOneLf", "\"x\r\ny\"\n", {"0004 00 78 0a 79 00 ffff"}},
        {"RunsOfLineBreaks", "\"a\r\n\r\nb\n\n\nc\"\n", {"00 0800 61 0a 0a 62 0a 0a 63 00 ffff"}},
        {"ValueAbcAndEmptyValue", "abc,\n", {"00 0400616263 00 0000 ffff"}},
        {"NoUsedFields", "\r\nabc\n", {"00ffff", "00ffff"}},
        {"ExtraValuesIgnored", "a\nb,c,d\n", {"00 02006100 ffff", "00 02006200 ffff"}},
        {"ShortRowGivesEmptyValues", "a,b\nc\n", {"00 02006100 02006200 ffff", "00 02006300 0000 ffff"}},
        {"SeparatorByteAbove7f", "a\x80" "b\n", {"00 02006100 02006200 ffff"}},
    };
    for (const Case& c : cases) {
        HandBaseOptions options;
        if (std::string(c.name) == "SeparatorByteAbove7f") options.separator = 0x80;
        Outcome o = Convert(c.csv, options);
        ASSERT_EQ(o.result, 1) << c.name << o.message;
        // Checking the count first makes sure DataRecord finds an entry for each expected body.
        ASSERT_EQ(GetU16BE(o.database.data() + 76), 31 + c.bodies.size()) << c.name;
        for (std::size_t i = 0; i < c.bodies.size(); ++i) {
            std::string expected = c.bodies[i];
            // The spaces in the table just set the values apart and are not in the dump.
            expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
            EXPECT_EQ(csvtest::Hex(DataRecord(o.database, i)), expected) << c.name << " record " << i;
        }
    }
}

TEST(HanDBaseConverter, ProgressBeforeEachDataRecord) {
    Outcome o = Convert("n\r\n1\r\n2\r\n", HandBaseOptions{true, ','});
    ASSERT_EQ(o.result, 1) << o.message;
    // The names row is not in the total of 2, and the steps start at -1, so two data rows bring
    // three calls.
    EXPECT_EQ(o.progress, (std::vector<std::string>{"-1/2 abc", "0/2 abc", "1/2 abc"}));
}

// CR LF pairs: each is one line end, so each pair is one empty row.
std::string EmptyRows(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "\r\n";
    return text;
}

// Covers failures on both sides: the output that cannot be created or committed, which share one
// message, and input over a limit, where the message names the line. In each case the result is 0
// and nothing is committed.
TEST(HanDBaseConverter, FailuresLeaveNoDatabase) {
    MemoryFiles noDestination;
    noDestination.failCreate = true;
    MemoryFiles failingWrite;
    failingWrite.failCommit = true;
    struct Case {
        const char* name;
        std::string csv;
        MemoryFiles files;
        std::string message;
    };
    const std::string tooManyRows = EmptyRows(kHanDBaseMaxDataRows + 1);
    const Case cases[] = {
        {"DestinationNotCreated", "a\n", noDestination, "HandBase plugin error: Couldn't open out.PDB file for writing"},
        {"WriteFailed", "a\n", failingWrite, "HandBase plugin error: Couldn't open out.PDB file for writing"},
        {"TooManyRows", tooManyRows, {}, "HandBase plugin error: ERROR:More than 65504 records at line 65505!"},
        {"ValueTooLong", "a\n" + std::string(kHanDBaseMaxValueLength + 1, 'x'), {},
         "HandBase plugin error: ERROR:Value longer than 65525 bytes in line 2!"},
    };
    for (const Case& c : cases) {
        Outcome o = Convert(c.csv, {}, c.files);
        EXPECT_EQ(o.result, 0) << c.name;
        EXPECT_EQ(o.message, c.message) << c.name;
        EXPECT_FALSE(o.written) << c.name;
    }
}

TEST(HanDBaseConverter, LimitsThemselvesAreAccepted) {
    Outcome rows = Convert(EmptyRows(kHanDBaseMaxDataRows));
    ASSERT_EQ(rows.result, 1) << rows.message;
    // 65504 data rows and the 31 fixed records make 65535, the most the two-byte record count can
    // hold.
    EXPECT_EQ(GetU16BE(rows.database.data() + 76), 65535);
    // The longest single value is the one whose record fills a handheld
    // record: the category byte, its length and NUL, and the end mark.
    const std::size_t longest = palmdb::kHandheldMaxRecordSize - 6;
    Outcome value = Convert(std::string(longest, 'x'));
    ASSERT_EQ(value.result, 1) << value.message;
    EXPECT_EQ(GetU16BE(MasterOf(value).data() + 222 + 2), longest + 10);
    Bytes body = DataRecord(value.database, 0);
    // Inside a data record the length is low byte first, unlike the header and master numbers read
    // with GetU16BE.
    EXPECT_EQ(body[1] | body[2] << 8, longest + 1);
}

// Calls the converter directly, since Convert always supplies an input. No output may have been
// created by the time the missing input is noticed.
TEST(HanDBaseConverter, MissingInput) {
    MemoryFiles files;
    RecordedReport report;
    std::string message;
    EXPECT_EQ(ConvertCsvToHanDBase(files, report, "C:\\in\\x.csv", "out.PDB", "x", {}, message), 0);
    EXPECT_EQ(message, "HandBase plugin error: Opening File: C:\\in\\x.csv for Reading\n");
    EXPECT_EQ(files.outputsCreated, 0);
}

TEST(HanDBaseConverter, PalmPdbReadsTheDatabase) {
    Outcome o = Convert("Name,Note\r\nAnn,\"two\r\nlines\"\r\nBob,\r\n", HandBaseOptions{true, ','});
    ASSERT_EQ(o.result, 1) << o.message;
    std::string dump = csvtest::DescribeWithPalmPdb(o.database);
    std::string expected =
        "name=abc type=PmDB creator=PmDB version=0 ctime=893970430 mtime=893970435 modnum=86 attributes=Backup,backup\n"
        "appinfo=" + std::string(80, '0') + "\n"
        "0 0 - " + csvtest::Hex(MasterOf(o)) + "\n";
    for (int k = 0; k < 30; ++k) expected += "0 0 - 000000\n";
    // "two\nlines" is 9 characters, so its length with the NUL is 0A; Bob's empty note is just a
    // zero length.
    expected += "0 0 - 00" "0400416e6e00" "0a0074776f0a6c696e657300" "ffff\n";
    expected += "0 0 - 00" "0400426f6200" "0000" "ffff\n";
    EXPECT_EQ(dump, expected);
}

// The names flag starts at byte 4 and the separator is at byte 8. In the six-byte file below just
// byte 5 is set, so the flag is more than its first byte, and the separator keeps its default.
TEST(HanDBaseOptions, FileBytes) {
    const std::uint8_t semicolonWithNames[12] = {1, 0, 0, 0, 1, 0, 0, 0, ';', 0, 0, 0};
    HandBaseOptions read = ParseHandBaseOptions(semicolonWithNames, 12);
    EXPECT_TRUE(read.includeFieldNames);
    EXPECT_EQ(read.separator, ';');
    auto saved = SerializeHandBaseOptions(read);
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), Bytes(semicolonWithNames, semicolonWithNames + 12));

    // A short file keeps the defaults past its end; any nonzero flag is on.
    const std::uint8_t shortFile[6] = {0, 0, 0, 0, 0, 2};
    read = ParseHandBaseOptions(shortFile, 6);
    EXPECT_TRUE(read.includeFieldNames);
    EXPECT_EQ(read.separator, ',');
    read = ParseHandBaseOptions(nullptr, 0);
    EXPECT_FALSE(read.includeFieldNames);
    EXPECT_EQ(read.separator, ',');
}

}  // namespace
}  // namespace csvcore
