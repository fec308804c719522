// The JFile Pro converter core: exact bytes, Palm::PDB's reading, row
// shapes, limits and failures.
#include <gtest/gtest.h>

#include "JFileProConverter.h"
#include "JconvBytes.h"
#include "JconvTestSupport.h"

namespace {

using namespace jconvtest;
using Rows = std::vector<std::vector<std::string>>;

// Has the same starting values as JFileRun, so a run that failed has an empty pdb and file.
struct ProRun {
    int result = -99;
    std::string message;
    std::string pdb;
    PdbFile file;
};

// Runs the converter with five arguments, since no info file is passed here. The database is read
// back only when the result is 0.
ProRun Convert(const ScratchFolder& dir, const std::string& csv, char separator = ',',
               csvcore::ConversionReport* progress = nullptr, const std::string& name = "Stock") {
    WriteFile(dir / "in.csv", csv);
    const std::string input = dir / "in.csv";
    const std::string output = dir / "out.PDB";
    const char* args[] = {"jconv.exe", "1", input.c_str(), output.c_str(), name.c_str()};
    char message[256] = "stale";
    csvcore::StdioFiles files;
    ProRun run;
    run.result = csvcore::ConvertCsvToJFilePro(5, args, message, name.c_str(), separator, files, progress);
    run.message = message;
    if (run.result == 0) {
        run.pdb = ReadFile(output);
        run.file = ParsePdb(run.pdb);
    }
    return run;
}

// A record: F lengths, then the F values each with its NUL.
std::vector<std::string> Values(const std::string& record, std::size_t fieldCount) {
    std::vector<std::string> values;
    // Values start after the table of 16-bit lengths, two bytes for each field.
    std::size_t at = 2 * fieldCount;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        std::size_t length = Be16(record, 2 * i);
        // The stored length counts the NUL, so an empty value has length 1. For lengths 4 and 2
        // the values "a,b" and "1" start at 4 and 8, and the record ends at 10.
        values.push_back(record.substr(at, length - 1));
        EXPECT_EQ(record.at(at + length - 1), '\0');
        at += length;
    }
    EXPECT_EQ(at, record.size());
    return values;
}

Rows AllValues(const ProRun& run) {
    Rows rows;
    // A record does not say how many fields it has, so the count comes from the app info, after 50
    // names of 21 bytes and 50 types of 2.
    std::size_t fieldCount = Be16(run.file.appInfo, 1150);
    for (const PdbRecord& r : run.file.records) rows.push_back(Values(r.data, fieldCount));
    return rows;
}

TEST(JFileProConverter, WritesTheDatabaseByteForByte) {
    ScratchFolder dir;
    ProRun run = Convert(dir, "Name,Qty\n\"a,b\",1\nx\np,q,\n");
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(run.message, "");

    // The app info starts at 78 + 3 * 8 + 2 = 104.
    std::string expected = Padded("Stock", 32) + U16(8) + U16(1) + U32(0x33332675) + U32(0x33332675) + U32(0) + U32(0) +
                           U32(104) + U32(0) + "JfDb" + "JFil" + U32(0) + U32(0) + U16(3);
    // The app info takes 1719 bytes, so the first record is at 104 + 1719 = 1823. Its two lengths
    // and six value bytes make 10, which puts the second at 1833; that one takes 7 and the third
    // starts at 1840.
    expected += U32(1823) + U32(0) + U32(1833) + U32(0) + U32(1840) + U32(0) + "\x8C" + Zeros(1);
    // Fifty name slots are stored whatever the field count, so 48 are zeroed here.
    expected += Padded("Name", 21) + Padded("Qty", 21) + Zeros(48 * 21);
    expected += Repeat(U16(1), 50) + U16(2) + U16(576) + Repeat(U16(80), 50) + U16(80) + Zeros(10 + 32) + U16(0) +
                U16(1) + Zeros(404);
    // The app info ends with these 12 characters and a NUL.
    expected += std::string("EndJFileData\0", 13);
    expected += U16(4) + U16(2) + std::string("a,b\0" "1\0", 6);
    // The row "x" lacks its second value and is filled up with an empty one, stored as length 1
    // and a lone NUL. In the row after it, the trailing comma makes a third, empty value that is
    // dropped.
    expected += U16(2) + U16(1) + std::string("x\0\0", 3);
    expected += U16(2) + U16(2) + std::string("p\0q\0", 4);
    EXPECT_EQ(Hex(run.pdb), Hex(expected));
    EXPECT_EQ(PalmPdbDump(dir / "out.PDB"), ExpectedDump(run.file));
}

TEST(JFileProConverter, HeaderOnly) {
    ScratchFolder dir;
    ProRun run = Convert(dir, "A,B\n");
    ASSERT_EQ(run.result, 0) << run.message;
    // 80 bytes of header and gap plus 1719 of app info.
    EXPECT_EQ(run.pdb.size(), 1799u);
    EXPECT_EQ(PalmPdbDump(dir / "out.PDB"), ExpectedDump(run.file));
}

struct RowsCase {
    const char* name;
    std::string csv;
    Rows rows;
    char separator = ',';
};

TEST(JFileProConverter, RowShapes) {
    const std::string v3999(3999, 'v');
    const std::string half(2500, 'h');
    const std::string f3000(3000, 't');
    // Short and empty rows are filled up and one extra value is dropped, where the JFile converter
    // refuses such rows. The long row has 4 * 3000 + 3 = 12003 characters, so the value limit of
    // 3999 does not bound the row. A quote left open in the header does not carry over into the
    // first row, whose own quote stays as data.
    const RowsCase cases[] = {
        {"short row filled up", "A,B,C\n1\n", {{"1", "", ""}}},
        {"one extra value dropped", "A,B\n1,2,3\n", {{"1", "2"}}},
        {"quoted separator", "A,B\n\"x,y\",z\n", {{"x,y", "z"}}},
        {"doubled quotes", "A\n\"\"\"b\"\"\"\n", {{"\"b\""}}},
        {"empty row", "A,B\n\n", {{"", ""}}},
        {"semicolons", "A;B\n1,5;2\n", {{"1,5", "2"}}, ';'},
        {"CR LF", "A,B\r\n1,2\r\n", {{"1", "2"}}},
        {"Ctrl-Z ends the file", "A\n1\n\x1a" "2\n", {{"1"}}},
        {"3999 raw characters", "A\n" + v3999 + "\n", {{v3999}}},
        {"a row of 5000 characters", "A,B\n" + half + "," + half + "\n", {{half, half}}},
        {"a row longer than one read", "A,B,C,D\n" + f3000 + "," + f3000 + "," + f3000 + "," + f3000 + "\n",
         {{f3000, f3000, f3000, f3000}}},
        {"header ending in quotes", "A,\"B\nx\",y\n", {{"x\"", "y"}}},
    };
    for (const RowsCase& c : cases) {
        ScratchFolder dir;
        ProRun run = Convert(dir, c.csv, c.separator);
        ASSERT_EQ(run.result, 0) << c.name << ": " << run.message;
        EXPECT_EQ(AllValues(run), c.rows) << c.name;
    }
}

TEST(JFileProConverter, FiftyFieldsAndNames) {
    ScratchFolder dir;
    std::string header;
    // Each name is 22 characters with its quotes and 20 without, the longest that passes both name
    // checks. The letters run through the alphabet again after 26, so the last name, at index 49,
    // is made of 'x'.
    for (int i = 0; i < 50; ++i) header += (i ? "," : "") + std::string("\"") + std::string(20, 'a' + i % 26) + "\"";
    ProRun run = Convert(dir, header + "\n1\n");
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(Be16(run.file.appInfo, 1150), 50u);
    EXPECT_EQ(run.file.appInfo.substr(49 * 21, 21), Padded(std::string(20, 'x'), 21));
    EXPECT_EQ(AllValues(run)[0].size(), 50u);
}

struct FailureCase {
    const char* name;
    std::string csv;
    std::string message;
};

TEST(JFileProConverter, FailuresLeaveNoDatabase) {
    // The trailing separator opens a 51st field, though it is empty. The header limit counts the
    // line end, so 3999 characters pass without one and fail only as a name. Fifty values of 3999
    // with 49 separators make 199999, so a row of 200001 cannot fit, and its length is reported
    // before that of its value.
    const FailureCase cases[] = {
        {"51 fields", Repeat("N,", 50) + "N\n", "CSV file contains too many fields in 1 record\n"},
        {"trailing separator after 50 fields", Repeat("N,", 50) + "\n", "CSV file contains too many fields in 1 record\n"},
        {"raw name of 23", std::string(23, 'n') + "\n", "Field Name too long\n"},
        {"cleaned name of 21", std::string(21, 'n') + "\n", "Field Name too long\n"},
        {"3999 characters and a line end", std::string(3999, 'h') + "\n", "Field Names record too long\n"},
        {"3999 characters, no line end", std::string(3999, 'h'), "Field Name too long\n"},
        {"4000 raw characters", "A\n" + std::string(4000, 'v') + "\n", "Field data too long\n"},
        {"missing closing quote", "A,B\n\"abc,d\n", "Unclosed quoted string\n"},
        {"line break inside quotes", "A,B\n\"x\ny\",z\n", "Unclosed quoted string\n"},
        {"two extra values", "A,B\n1,2,3,4\n", "Invalid number of fields in record\n"},
        {"a row longer than any that fits", "A\n1\n" + std::string(200001, 'v') + "\n",
         "Input record too long at record 2\n"},
    };
    for (const FailureCase& c : cases) {
        ScratchFolder dir;
        ProRun run = Convert(dir, c.csv);
        EXPECT_EQ(run.result, 1) << c.name;
        EXPECT_EQ(run.message, c.message) << c.name;
        // Unlike the JFile converter, this one leaves no jconv.err behind.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.csv"}) << c.name;
    }
    ScratchFolder dir;
    EXPECT_EQ(Convert(dir, "A\n1\n", ',', nullptr, "").message, "Database name invalid\n");
    EXPECT_EQ(Convert(dir, "A\n1\n", ',', nullptr, std::string(32, 'n')).message, "Database name invalid\n");
    // 31 characters and a NUL fill the 32-byte name in the header, so this is the longest name
    // allowed.
    EXPECT_EQ(Convert(dir, "A\n1\n", ',', nullptr, std::string(31, 'n')).result, 0);

    csvcore::StdioFiles files;
    const std::string missing = dir / "missing.csv";
    const std::string input = dir / "in.csv";
    const std::string noFolder = dir / "no/out.PDB";
    char message[256];
    // Both paths are bad and the input is the one reported, so it is opened first. The next call
    // uses the in.csv that the Convert calls above left behind, so that only the output can fail.
    const char* args1[] = {"", "", missing.c_str(), noFolder.c_str(), "db"};
    EXPECT_EQ(csvcore::ConvertCsvToJFilePro(5, args1, message, "db", ',', files, nullptr), 1);
    EXPECT_STREQ(message, "Could not open input file\n");
    const char* args2[] = {"", "", input.c_str(), noFolder.c_str(), "db"};
    EXPECT_EQ(csvcore::ConvertCsvToJFilePro(5, args2, message, "db", ',', files, nullptr), 1);
    EXPECT_STREQ(message, "Could not open output file\n");
}

TEST(JFileProConverter, RowLimit) {
    ScratchFolder dir;
    // 32000 rows is the most that passes, against 50000 for the JFile converter.
    std::string csv = "A\n" + Repeat("x\n", 32000);
    ProRun run = Convert(dir, csv);
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(run.file.records.size(), 32000u);
    ProRun over = Convert(dir, csv + "x\n");
    EXPECT_EQ(over.result, 1);
    EXPECT_EQ(over.message, "Too many records in CSV file at record 32001\n");
}

TEST(JFileProConverter, ProgressPerRecordAndField) {
    ScratchFolder dir;
    RecordingProgress progress;
    ASSERT_EQ(Convert(dir, "A,B\n1,2\n", ',', &progress).result, 0);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"-1/2/Stock", "0/2/Stock", "1/2/Stock"}));
}

}  // namespace
