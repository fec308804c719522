// The MobileDB converter core: exact bytes, Palm::PDB's reading, the split
// rules, column widths, options and failures.
#include <gtest/gtest.h>

#include "JconvBytes.h"
#include "JconvTestSupport.h"
#include "MobileDbConverter.h"
#include "MobileDbOptions.h"

namespace {

using namespace jconvtest;
using Rows = std::vector<std::vector<std::string>>;

// The result starts at -99, which no test here expects, so a call that sets nothing cannot pass.
// `pdb` and `file` stay empty unless the conversion returns 0.
struct MdbRun {
    int result = -99;
    std::string message;
    std::string pdb;
    PdbFile file;
};

// Runs the converter on real files, with the arguments in command-line order: program, input,
// output, database name, widths, separator. Calls that share a folder overwrite its in.csv, so a
// test can compare what successive runs leave behind.
MdbRun Convert(const ScratchFolder& dir, const std::string& csv, const std::string& widths = "80",
               const std::string& separator = ",", csvcore::ConversionReport* progress = nullptr) {
    WriteFile(dir / "in.csv", csv);
    const std::string input = dir / "in.csv";
    const std::string output = dir / "out.PDB";
    const char* args[] = {"mdbconv.exe", input.c_str(), output.c_str(), "Stock", widths.c_str(), separator.c_str()};
    // The buffer starts with text so that a success expecting "" proves the converter cleared it.
    char message[256] = "stale";
    csvcore::StdioFiles files;
    MdbRun run;
    run.result = csvcore::ConvertCsvToMobileDb(6, args, message, files, progress);
    run.message = message;
    // A failed run leaves no database to read, as Failures checks through the folder's names.
    if (run.result == 0) {
        run.pdb = ReadFile(output);
        run.file = ParsePdb(run.pdb);
    }
    return run;
}

// Builds a record's expected bytes: a six-byte start mark, then for each field its number in two
// bytes and its text, then 00 FF. Record({"x", "y"}) is FF FF FF 01 FF 00, 00 00 78, 00 01 79, 00
// FF, so a record takes 8 bytes, plus 2 per field, plus the texts.
std::string Record(const std::vector<std::string>& fields) {
    std::string out = "\xFF\xFF\xFF\x01\xFF" + Zeros(1);
    for (std::size_t i = 0; i < fields.size(); ++i) out += U16(static_cast<unsigned>(i)) + fields[i];
    return out + Zeros(1) + "\xFF";
}

// The values of a record whose texts hold no field-number bytes.
std::vector<std::string> Values(const std::string& record) {
    std::vector<std::string> values;
    EXPECT_EQ(record.substr(0, 6), "\xFF\xFF\xFF\x01\xFF" + Zeros(1));
    EXPECT_EQ(record.substr(record.size() - 2), Zeros(1) + "\xFF");
    std::size_t at = 6;
    while (at < record.size() - 2) {
        // Field numbers must run 0, 1, 2 and so on without a gap.
        EXPECT_EQ(Be16(record, at), values.size());
        // The search starts past both number bytes, because the high one is itself zero. The next
        // zero is then the high byte of the following number or the first byte of the end mark; an
        // empty field stops at once and yields "".
        std::size_t next = at + 2;
        while (next < record.size() - 2 && record[next] != '\0') ++next;
        values.push_back(record.substr(at + 2, next - at - 2));
        at = next;
    }
    return values;
}

// Data rows start at record 4: records 0 to 3 hold the labels, the two filler records of "\x01"
// and "str", and the column widths.
Rows DataRows(const PdbFile& f) {
    Rows rows;
    for (std::size_t i = 4; i < f.records.size(); ++i) rows.push_back(Values(f.records[i].data));
    return rows;
}

// The category block: two zero bytes, sixteen 16-byte names, sixteen one-byte ids from 0 to 15,
// the last id again and three zeros. Seven names are filled out with spaces and nine are all zero.
// That makes 2 + 256 + 16 + 4 = 278 bytes.
std::string AppInfo() {
    std::string app = U16(0);
    for (const char* name : {"Unfiled", "FieldLabels", "DataRecords", "DataRecordsFout", "Preferences", "DataType",
                             "FieldLengths"}) {
        app += name + std::string(16 - std::string(name).size(), ' ');
    }
    app += Zeros(9 * 16);
    for (int i = 0; i < 16; ++i) app += static_cast<char>(i);
    return app + "\x0F" + Zeros(3);
}

TEST(MobileDbConverter, WritesTheDatabaseByteForByte) {
    ScratchFolder dir;
    MdbRun run = Convert(dir, "Name,Qty\n\"a,b\",1\nx,y,z\n", "10,20");
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(run.message, "");

    std::string expected = Padded("Stock", 32) + U16(8) + U16(0) + U32(0x35353535) + U32(0x35353535) +
                           U32(0x35353535) + U32(0) + U32(128) + U32(0) + "Mdb1" + "Mdb1" + U32(6) + U32(0) + U16(6);
    // The header's 78 bytes, six 8-byte entries and two zeros put the category block at 128, and
    // its 278 bytes put the first record at 406. The labels take 8 + (2 + 4) + (2 + 3) = 19 bytes,
    // hence 425, and so on.
    const unsigned offsets[] = {406, 425, 493, 601, 689, 705};
    // Each is an index into the names of AppInfo: 1 is FieldLabels, 4 Preferences, 5 DataType, 6
    // FieldLengths and 2 DataRecords.
    const unsigned categories[] = {1, 4, 5, 6, 2, 2};
    // An entry is the offset, the category byte and a three-byte id that counts from 1.
    for (unsigned i = 0; i < 6; ++i) expected += U32(offsets[i]) + static_cast<char>(categories[i]) + U16(0) + static_cast<char>(i + 1);
    expected += Zeros(2) + AppInfo();
    expected += Record({"Name", "Qty"});
    expected += Record(std::vector<std::string>(20, "\x01"));
    expected += Record(std::vector<std::string>(20, "str"));
    std::vector<std::string> widths(20, "80");
    widths[0] = "10";
    widths[1] = "20";
    expected += Record(widths);
    // The z of the second row is gone, since the header names just two fields.
    expected += Record({"a,b", "1"}) + Record({"x", "y"});
    EXPECT_EQ(Hex(run.pdb), Hex(expected));
    EXPECT_EQ(PalmPdbDump(dir / "out.PDB"), ExpectedDump(run.file));
}

TEST(MobileDbConverter, EmptyInputAndHeaderOnly) {
    ScratchFolder dir;
    MdbRun empty = Convert(dir, "");
    ASSERT_EQ(empty.result, 0) << empty.message;
    ASSERT_EQ(empty.file.records.size(), 4u);
    // The seed equals the number of records, as it does with six records in the byte-for-byte
    // test.
    EXPECT_EQ(empty.file.seed, 4u);
    EXPECT_EQ(empty.file.records[0].data, Record({}));
    EXPECT_EQ(PalmPdbDump(dir / "out.PDB"), ExpectedDump(empty.file));

    MdbRun headerOnly = Convert(dir, "A,B\n");
    ASSERT_EQ(headerOnly.result, 0);
    EXPECT_EQ(headerOnly.file.records.size(), 4u);
    EXPECT_EQ(headerOnly.file.records[0].data, Record({"A", "B"}));
}

struct RowsCase {
    const char* name;
    std::string csv;
    Rows rows;
    std::string separator = ",";
};

TEST(MobileDbConverter, SplitsRows) {
    // In `"ab"cd,e` the closing quote ends the first value and the character after it is taken as
    // the separator whatever it is: c is lost and d begins the second value.
    const RowsCase cases[] = {
        {"quoted separator", "A,B\n\"x,y\",z\n", {{"x,y", "z"}}},
        {"character after the closing quote is skipped", "A,B,C\n\"ab\"cd,e\n", {{"ab", "d", "e"}}},
        {"doubled quotes inside quotes", "A,B\n\"x\"\"y\",z\n", {{"x\"y", "z"}}},
        {"doubled quotes in an unquoted value stay", "A,B\nx\"\"y,z\n", {{"x\"\"y", "z"}}},
        {"quoted text ending in a doubled quote", "A\n\"He said \"\"hi\"\"\"\n", {{"He said \"hi\""}}},
        {"a field longer than one old read", "A,B\n" + std::string(5000, 'f') + ",b\n", {{std::string(5000, 'f'), "b"}}},
        {"trailing separator gives an empty field", "A,B,C\na,b,\n", {{"a", "b", ""}}},
        {"closing quote ends the line", "A,B\na,\"b\"\n", {{"a", "b"}}},
        {"values past F are ignored", "A,B\n1,2,3,4\n", {{"1", "2"}}},
        {"last line keeps its last character", "A\nxyz", {{"xyz"}}},
        {"CR LF", "A,B\r\n1,2\r\n", {{"1", "2"}}},
        {"empty row of one field", "A\n\n", {{""}}},
        {"semicolons", "A;B\n1,5;2\n", {{"1,5", "2"}}, ";"},
    };
    for (const RowsCase& c : cases) {
        // A new folder for each case keeps an earlier case's out.PDB from being read as this
        // one's.
        ScratchFolder dir;
        MdbRun run = Convert(dir, c.csv, "80", c.separator);
        ASSERT_EQ(run.result, 0) << c.name << ": " << run.message;
        EXPECT_EQ(DataRows(run.file), c.rows) << c.name;
    }
}

TEST(MobileDbConverter, TwentyFieldsAtMost) {
    ScratchFolder dir;
    std::string header, row;
    for (int i = 0; i < 22; ++i) {
        header += (i ? "," : "") + std::string("L") + std::to_string(i);
        row += (i ? "," : "") + std::string("v") + std::to_string(i);
    }
    MdbRun run = Convert(dir, header + "\n" + row + "\n");
    ASSERT_EQ(run.result, 0) << run.message;
    const std::string& data = run.file.records[4].data;
    // v0 to v9 take 2 + 2 bytes each and v10 to v19 take 2 + 3, between the 6-byte start and
    // 2-byte end marks: 98 bytes. v20 and v21 are dropped.
    EXPECT_EQ(data.size(), 6u + 10 * (2 + 2) + 10 * (2 + 3) + 2);
    EXPECT_EQ(data.substr(6 + 10 * 4, 5), U16(10) + "v10") << "field number 10 is 00 0A";
    EXPECT_EQ(Values(run.file.records[0].data).back(), "L19");
}

// An empty or absent width becomes 80, and the record holds twenty widths even though the CSV has
// one column.
TEST(MobileDbConverter, ColumnWidths) {
    struct Case {
        std::string text;
        std::vector<std::string> first;
    } cases[] = {
        {"10,20", {"10", "20", "80"}},
        {"10,,30", {"10", "80", "30"}},
        {"", {"80", "80", "80"}},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        MdbRun run = Convert(dir, "A\n", c.text);
        ASSERT_EQ(run.result, 0);
        std::vector<std::string> widths = Values(run.file.records[3].data);
        ASSERT_EQ(widths.size(), 20u);
        EXPECT_EQ(std::vector<std::string>(widths.begin(), widths.begin() + 3), c.first) << c.text;
        EXPECT_EQ(widths[19], "80");
    }
    ScratchFolder dir;
    // Twenty-five widths are given; those past the twentieth are ignored.
    MdbRun many = Convert(dir, "A\n", Repeat("7,", 25));
    ASSERT_EQ(many.result, 0);
    EXPECT_EQ(Values(many.file.records[3].data), std::vector<std::string>(20, "7"));
}

TEST(MobileDbConverter, Failures) {
    ScratchFolder dir;
    // The row "3" has one value for two labels. Messages count data rows from 0 without the label
    // line, so it is record 1.
    MdbRun shortRow = Convert(dir, "A,B\n1,2\n3\n");
    EXPECT_EQ(shortRow.result, 1);
    EXPECT_EQ(shortRow.message, "Not enough fields at record 1\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.csv"});

    // Rows longer than the largest record are refused whole, never split.
    MdbRun longRow = Convert(dir, "A\n1\n" + std::string(0x10000, 'f') + "\n");
    EXPECT_EQ(longRow.result, 1);
    EXPECT_EQ(longRow.message, "Input record too long at record 1\n");
    MdbRun longHeader = Convert(dir, std::string(0x10000, 'h') + "\n1\n");
    EXPECT_EQ(longHeader.message, "Field label line too long\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.csv"});

    csvcore::StdioFiles files;
    const std::string missing = dir / "missing.csv";
    const std::string input = dir / "in.csv";
    const std::string noFolder = dir / "no/out.PDB";
    char message[256];
    // Both paths are bad here and the message names the input, so a missing input is reported
    // ahead of the destination.
    const char* args1[] = {"", missing.c_str(), noFolder.c_str(), "db", "80", ","};
    EXPECT_EQ(csvcore::ConvertCsvToMobileDb(6, args1, message, files, nullptr), 1);
    EXPECT_EQ(std::string(message), missing);
    // The last run left the overlong header in in.csv; a good file is needed to reach the
    // destination's failure.
    WriteFile(input, "A\n1\n");
    const char* args2[] = {"", input.c_str(), noFolder.c_str(), "db", "80", ","};
    EXPECT_EQ(csvcore::ConvertCsvToMobileDb(6, args2, message, files, nullptr), 1);
    EXPECT_EQ(std::string(message), noFolder);
}

TEST(MobileDbConverter, RowLimit) {
    ScratchFolder dir;
    // With the four leading records, 65531 rows make 65535, the most a 16-bit record count holds.
    // One more row has the zero-based number 65531, which the message shows.
    std::string csv = "A\n" + Repeat("x\n", 65531);
    MdbRun run = Convert(dir, csv);
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(run.file.records.size(), 65535u);
    MdbRun over = Convert(dir, csv + "x\n");
    EXPECT_EQ(over.result, 1);
    EXPECT_EQ(over.message, "Too many records in input file at record 65531\n");
}

TEST(MobileDbConverter, ProgressPerRecord) {
    ScratchFolder dir;
    RecordingProgress progress;
    ASSERT_EQ(Convert(dir, "A\n1\n2\n", "80", ",", &progress).result, 0);
    // One call with step -1 comes before the rows, then one per data row from 0. The total of 2
    // leaves out the label line.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"-1/2/Stock", "0/2/Stock", "1/2/Stock"}));
}

TEST(MobileDbOptions, RecordBytes) {
    csvcore::MobileDbOptions options;
    options.valid = 1;
    options.separator = ';';
    std::vector<std::uint8_t> record = csvcore::EncodeMobileDbOptions(options);
    // The record is 257 bytes: the valid flag, the separator and 255 bytes for the widths, here
    // the default "80" filled up with zeros.
    EXPECT_EQ(std::string(record.begin(), record.end()), "\x01;80" + Zeros(253));

    options.widths = "10,20";
    csvcore::MobileDbOptions decoded;
    EXPECT_FALSE(csvcore::DecodeMobileDbOptions(csvcore::EncodeMobileDbOptions(options), decoded));
    EXPECT_EQ(decoded.separator, ';');
    EXPECT_EQ(decoded.widths, "10,20");

    options.valid = 0;
    // With the flag at 0, decoding returns true and sets the defaults, replacing both the stored
    // values and what `decoded` held from the call before.
    EXPECT_TRUE(csvcore::DecodeMobileDbOptions(csvcore::EncodeMobileDbOptions(options), decoded));
    EXPECT_EQ(decoded.separator, ',');
    EXPECT_EQ(decoded.widths, "80");

    // Without a NUL in the widths, decoding must stop by itself: it gives 254 characters, one less
    // than the field's 255 bytes.
    std::vector<std::uint8_t> noNul(csvcore::kMobileDbOptionsSize, '7');
    noNul[0] = 1;
    EXPECT_FALSE(csvcore::DecodeMobileDbOptions(noNul, decoded));
    EXPECT_EQ(decoded.widths, std::string(254, '7'));
}

}  // namespace
