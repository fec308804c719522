// The JFile converter core against small CSV and info files: exact bytes,
// Palm::PDB's reading of them, and every failure with its texts.
#include <gtest/gtest.h>

#include "JFileConverter.h"
#include "JFileOptions.h"
#include "JconvBytes.h"
#include "JconvTestSupport.h"

namespace {

using namespace jconvtest;

// Result of one run. The starting value -99 is neither 0 nor 1, the two results the tests expect,
// so it cannot pass for an answer. After a failure pdb and file stay empty, so tests check result
// first.
struct JFileRun {
    int result = -99;
    std::string message;
    std::string pdb;
    PdbFile file;
};

// Writes the inputs, runs the converter and reads the database back only on success. The info file
// has a bare relative name and lands in the scratch folder because that is the current folder, so
// dir must be the ScratchFolder in force. A second call with the same dir overwrites in.csv and
// starts with whatever the first run left there.
JFileRun Convert(const ScratchFolder& dir, const std::string& csv, const std::string* ifo = nullptr,
                 const std::string& name = "Stock", char separator = ',', csvcore::ConversionReport* progress = nullptr) {
    WriteFile(dir / "in.csv", csv);
    if (ifo) WriteFile("in.ifo", *ifo);
    const std::string input = dir / "in.csv";
    const std::string output = dir / "out.PDB";
    const char* args[] = {"jconv.exe", "1", input.c_str(), output.c_str(), name.c_str(), "in.ifo"};
    // Filled beforehand so that a successful run is seen to clear the text: the byte test expects
    // an empty message.
    char message[256] = "stale";
    csvcore::StdioFiles files;
    JFileRun run;
    // The argument count decides whether "in.ifo" at index 5 counts: 6 with an info file, 5
    // without. The name goes in twice, as args[4] and as a parameter of its own.
    run.result = csvcore::ConvertCsvToJFile(ifo ? 6 : 5, args, message, name.c_str(), separator, files, progress);
    run.message = message;
    if (run.result == 0) {
        run.pdb = ReadFile(output);
        run.file = ParsePdb(run.pdb);
    }
    return run;
}

// Cuts a record at its NULs, which end values rather than separate them. For the six bytes of
// "a,b" NUL "1" NUL, start moves to 4 and then to 6, which equals the record size. Bytes after the
// last NUL are not returned but fail the check at the end.
std::vector<std::string> Values(const std::string& record) {
    std::vector<std::string> values;
    std::size_t start = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i] == '\0') {
            values.push_back(record.substr(start, i - start));
            start = i + 1;
        }
    }
    EXPECT_EQ(start, record.size()) << "record does not end with a NUL";
    return values;
}

std::vector<std::vector<std::string>> AllValues(const PdbFile& f) {
    std::vector<std::vector<std::string>> rows;
    for (const PdbRecord& r : f.records) rows.push_back(Values(r.data));
    return rows;
}

TEST(JFileConverter, WritesTheDatabaseByteForByte) {
    ScratchFolder dir;
    JFileRun run = Convert(dir, "Name,\"Qty\"\n\"a,b\",1\n\"\"\"q\"\"\",\n");
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(run.message, "");

    // The 78-byte header ends with the record count, 2. The app info offset 96 is 78 + 2 * 8 bytes
    // of record entries + 2 gap bytes.
    std::string expected = Padded("Stock", 32) + U16(8) + U16(1) + U32(0x33332675) + U32(0x33332675) + U32(0) + U32(0) +
                           U32(96) + U32(0) + "JbDb" + "JBas" + U32(0) + U32(0) + U16(2);
    // The first record follows the app info: 96 + 564 fixed bytes + 4 pop-up bytes = 664. It holds
    // 6 bytes, so the second starts at 670.
    expected += U32(664) + U32(0) + U32(670) + U32(0) + "\x8C" + Zeros(1);
    // All twenty name slots of 21 bytes are stored whatever the field count, so two names leave 18
    // zeroed slots.
    expected += Padded("Name", 21) + Padded("Qty", 21) + Zeros(18 * 21);
    // Without an info file every slot gets type 1 and width 80, even those past the fields in use.
    // The field count sits at app info offset 460, after 420 bytes of names and 40 of types; other
    // tests read it there.
    expected += Repeat(U16(1), 20) + U16(2) + U16(452) + Repeat(U16(80), 20) + U16(80) + Zeros(10 + 32) + U16(0) +
                U16(1) + Zeros(12);
    // The pop-up area is four zero bytes even when there are no pop-ups.
    expected += Zeros(4);
    // The lengths are needed because a NUL would otherwise end the string early, and the literal
    // is split because "\01" would be one octal escape. The trailing comma of the second row gives
    // an empty value, so its size is 3 + 1 + 1 = 5.
    expected += std::string("a,b\0" "1\0", 6) + std::string("\"q\"\0\0", 5);
    EXPECT_EQ(Hex(run.pdb), Hex(expected));
    EXPECT_EQ(PalmPdbDump(dir / "out.PDB"), ExpectedDump(run.file));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.csv", "out.PDB"})) << "jconv.err is removed after success";
}

TEST(JFileConverter, HeaderOnlyAndEmptyInputs) {
    ScratchFolder dir;
    JFileRun headerOnly = Convert(dir, "A,B\n");
    ASSERT_EQ(headerOnly.result, 0);
    // 80 bytes of header and gap without record entries, then 564 + 4 bytes of app info.
    EXPECT_EQ(headerOnly.pdb.size(), 80u + 568u);
    EXPECT_EQ(headerOnly.file.gap, "\x8C" + Zeros(1));
    EXPECT_EQ(headerOnly.file.appInfoOffset, 80u);
    // Has to come before the next Convert, which writes to the same out.PDB.
    EXPECT_EQ(PalmPdbDump(dir / "out.PDB"), ExpectedDump(headerOnly.file));

    JFileRun empty = Convert(dir, "");
    ASSERT_EQ(empty.result, 0);
    EXPECT_EQ(Be16(empty.file.appInfo, 460), 1u) << "one field with an empty name";
    EXPECT_EQ(empty.file.appInfo.substr(0, 21), Zeros(21));
    EXPECT_TRUE(empty.file.records.empty());
}

struct RowsCase {
    const char* name;
    std::string csv;
    std::vector<std::vector<std::string>> rows;
};

TEST(JFileConverter, SplitsAndCleansRows) {
    // Enclosing quotes go and a doubled quote becomes one. A quote left open gives an empty value
    // and keeps the next line in quoted state, so the comma in q,r" does not split and its quote
    // stays. The NUL case passes its length, 17, to keep the bytes after the NUL. "\x1a" stands
    // apart from "3,4" because the hex escape would swallow the 3.
    const RowsCase cases[] = {
        {"quoted separator", "A,B\n\"x,y\",z\n", {{"x,y", "z"}}},
        {"triple quotes", "A\n\"\"\"b\"\"\"\n", {{"\"b\""}}},
        {"doubled quote unquoted", "A\na\"\"b\n", {{"a\"b"}}},
        {"four quotes", "A\n\"\"\"\"\n", {{"\""}}},
        {"empty quoted", "A,B\n\"\",x\n", {{"", "x"}}},
        {"lone quote", "A\n\"\n", {{""}}},
        {"quote state runs into the next line", "H\n\"p\nq,r\"\n", {{""}, {"q,r\""}}},
        {"CR LF", "A,B\r\n1,2\r\n", {{"1", "2"}}},
        {"lone CR stays", "A,B\n1,2\r3\n", {{"1", "2\r3"}}},
        {"NUL ends the line", std::string("A,B\n1,2\0junk\n3,4\n", 17), {{"1", "2"}, {"3", "4"}}},
        {"Ctrl-Z ends the file", "A,B\n1,2\n\x1a" "3,4\n", {{"1", "2"}}},
        {"no final line end", "A,B\n1,2", {{"1", "2"}}},
        {"empty row of one field", "A\n\nx\n", {{""}, {"x"}}},
    };
    for (const RowsCase& c : cases) {
        // A fresh folder for each case, so the output of one cannot pass for that of another.
        ScratchFolder dir;
        JFileRun run = Convert(dir, c.csv);
        ASSERT_EQ(run.result, 0) << c.name << ": " << run.message;
        EXPECT_EQ(AllValues(run.file), c.rows) << c.name;
    }
}

TEST(JFileConverter, FieldNamesAreCleanedAndCut) {
    ScratchFolder dir;
    // A quoted name ends at a doubled quote inside it, so "x""y" becomes x, while the unquoted
    // p""q becomes p"q. A separator inside quotes stays in the name.
    JFileRun run = Convert(dir, "\"x\"\"y\",\"a,b\",p\"\"q\n1,2,3\n");
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(run.file.appInfo.substr(0, 63), Padded("x", 21) + Padded("a,b", 21) + Padded("p\"q", 21));
}

TEST(JFileConverter, SemicolonSeparator) {
    ScratchFolder dir;
    // With ';' as separator a comma is plain data, so 1,5 stays one value without quotes.
    JFileRun run = Convert(dir, "A;B\n1,5;2\n", nullptr, "Stock", ';');
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(AllValues(run.file), (std::vector<std::vector<std::string>>{{"1,5", "2"}}));
}

TEST(JFileConverter, LongLinesAndExactLimits) {
    // 499 is the longest raw value that passes; the failure cases below refuse 500. Quotes count
    // towards it, so the quoted value has only 497 characters between them.
    const std::string f499(499, 'v');
    // Nine fields making a line of exactly 3999 characters: one row.
    const std::string exact = Repeat(std::string(443, 'e') + ",", 8) + std::string(447, 'e');
    ASSERT_EQ(exact.size(), 3999u);
    {
        ScratchFolder dir;
        JFileRun run = Convert(dir, "A\n" + f499 + "\n\"" + std::string(497, 'q') + "\"\n");
        ASSERT_EQ(run.result, 0) << run.message;
        EXPECT_EQ(run.file.records.size(), 2u);
    }
    {
        ScratchFolder dir;
        JFileRun run = Convert(dir, "A,B,C,D,E,F,G,H,I\n" + exact + "\n" + exact + "\n");
        ASSERT_EQ(run.result, 0) << run.message;
        EXPECT_EQ(run.file.records.size(), 2u);
    }
    {
        // A data row longer than one read of a header line stays one row.
        ScratchFolder dir;
        // 9 * 401 + 400 = 4009 characters, more than the 3999 allowed for a header line, with each
        // value still under 500. Data rows have a higher limit than the header.
        const std::string line10 = Repeat(std::string(400, 'w') + ",", 9) + std::string(400, 'w');
        JFileRun run = Convert(dir, "A,B,C,D,E,F,G,H,I,J\n" + line10 + "\n");
        ASSERT_EQ(run.result, 0) << run.message;
        ASSERT_EQ(run.file.records.size(), 1u);
        // Ten values of 400 characters, each with its NUL.
        EXPECT_EQ(run.file.records[0].data.size(), 10u * 401);
    }
    {
        ScratchFolder dir;
        JFileRun run = Convert(dir, Repeat("N,", 19) + "N\n" + Repeat("1,", 19) + "1\n");
        ASSERT_EQ(run.result, 0) << "twenty fields fit: " << run.message;
        EXPECT_EQ(Be16(run.file.appInfo, 460), 20u);
    }
    {
        ScratchFolder dir;
        // Twenty characters and a NUL fill the 21-byte name slot exactly.
        JFileRun run = Convert(dir, std::string(20, 'n') + "\n1\n");
        ASSERT_EQ(run.result, 0) << "a 20-character name fits: " << run.message;
    }
    {
        ScratchFolder dir;
        // The longest header line that gets past the line check, so the name check is the one that
        // fails. One more character gives "Input record too long." instead, as the failure cases
        // show.
        JFileRun run = Convert(dir, std::string(3999, 'h') + "\n");
        ASSERT_EQ(run.result, 1) << "a 3999-character name is too long, not the line";
        EXPECT_EQ(run.message, "Field Name 1 too long\n");
    }
}

// Used for CSV failures and, further down, for info file failures, where csv holds the text of the
// info file and errorFile is left empty and not read.
struct FailureCase {
    const char* name;
    std::string csv;
    std::string message;
    std::string errorFile;  // "jconv.err" after the failure; empty: none
};

TEST(JFileConverter, FailuresLeaveNoDatabase) {
    // Record numbers count data rows from 1 and leave out the header. The error file repeats the
    // message with CR LF, except for the long name, where it also quotes the name. Twenty values
    // of 499 characters with 19 separators make 9999, so a row of 10001 cannot fit; it is refused
    // for its length before its single value is found too long.
    const FailureCase cases[] = {
        {"500 raw characters", "A\n" + std::string(500, 'v') + "\n", "Field data too long at record : 1 \n",
         "Field data too long at record : 1 \r\n"},
        {"one field too many", "A,B\n1,2\n1,2,3\n", "Data format error - missing field data at record: 2 \n",
         "Data format error - missing field data at record: 2 \r\n"},
        {"one field too few", "A,B\n1\n", "Data format error - missing field data at record: 1 \n",
         "Data format error - missing field data at record: 1 \r\n"},
        {"empty row", "A,B\n\n1,2\n", "Data format error - missing field data at record: 1 \n",
         "Data format error - missing field data at record: 1 \r\n"},
        {"line break inside quotes", "A,B\n\"x\ny\",z\n", "Data format error - missing field data at record: 1 \n",
         "Data format error - missing field data at record: 1 \r\n"},
        {"a row longer than any that fits is refused, not split", "A\n1\n" + std::string(10001, 'w') + "\n",
         "Input record too long at record : 2 \n", "Input record too long at record : 2 \r\n"},
        {"21-character name", "A," + std::string(21, 'n') + "\n1,2\n", "Field Name 2 too long\n",
         "Field Name 2 too long : " + std::string(21, 'n') + "\r\n"},
        {"header longer than 3999", std::string(4000, 'h') + "\n", "Input record too long.\n",
         "Input record too long.\r\n"},
        {"21 fields", Repeat("N,", 20) + "N\n", "Too many fields in field name record\n",
         "Too many fields in field name record\r\n"},
    };
    for (const FailureCase& c : cases) {
        ScratchFolder dir;
        JFileRun run = Convert(dir, c.csv);
        EXPECT_EQ(run.result, 1) << c.name;
        EXPECT_EQ(run.message, c.message) << c.name;
        // A relative name, so this must run while dir is alive and its folder is current.
        EXPECT_EQ(ReadFile("jconv.err"), c.errorFile) << c.name;
        // The full listing also shows that no temporary output is left behind.
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.csv", "jconv.err"})) << c.name;
    }
}

TEST(JFileConverter, RowLimit) {
    ScratchFolder dir;
    // 50000 rows are the most that pass. Adding one row gives the error at record 50001, so the
    // header is not counted.
    std::string csv = "A\n" + Repeat("x\n", 50000);
    JFileRun run = Convert(dir, csv);
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(run.file.records.size(), 50000u);
    JFileRun over = Convert(dir, csv + "x\n");
    EXPECT_EQ(over.result, 1);
    EXPECT_EQ(over.message, "Too many records in input file at record : 50001 \n");
}

// Calls the converter directly because these cases need paths and argument counts that Convert
// does not offer. The argument arrays hold pointers into the strings above, which must outlive the
// loop.
TEST(JFileConverter, ArgumentAndFileFailures) {
    ScratchFolder dir;
    WriteFile(dir / "in.csv", "A\n1\n");
    csvcore::StdioFiles files;
    const std::string input = dir / "in.csv";
    const std::string output = dir / "out.PDB";
    const std::string missing = dir / "missing.csv";
    const std::string noFolder = dir / "no/out.PDB";
    const std::string longName(32, 'n');
    struct Case {
        const char* name;
        std::vector<const char*> args;
        std::string message;
        // False for the two cases where the input or output cannot be opened: those leave no
        // jconv.err. The name and info file failures do write one.
        bool errorFile;
    } cases[] = {
        {"missing input", {"", "", missing.c_str(), output.c_str(), "db"}, "Could not open input file\n", false},
        {"output folder missing", {"", "", input.c_str(), noFolder.c_str(), "db"}, "Could not open output file\n", false},
        {"empty name", {"", "", input.c_str(), output.c_str(), ""}, "Database name invalid\n", true},
        {"32-character name", {"", "", input.c_str(), output.c_str(), longName.c_str()}, "Database name invalid\n", true},
        {"info file missing", {"", "", input.c_str(), output.c_str(), "db", "none.ifo"}, "Could not open info file\n", true},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so an error file from an earlier case would spoil a later
        // one that expects none. Removing a file that is not there is no error.
        std::filesystem::remove("jconv.err");
        char message[256] = "";
        int result = csvcore::ConvertCsvToJFile(static_cast<int>(c.args.size()), c.args.data(), message, "db", ',', files, nullptr);
        EXPECT_EQ(result, 1) << c.name;
        EXPECT_EQ(std::string(message), c.message) << c.name;
        EXPECT_EQ(Exists("jconv.err"), c.errorFile) << c.name;
        if (c.errorFile) {
            EXPECT_EQ(ReadFile("jconv.err"), c.message.substr(0, c.message.size() - 1) + "\r\n");
        }
        // A failed run may leave neither the database nor the ".tmp" file beside it.
        EXPECT_FALSE(Exists(output) || Exists(output + ".tmp")) << c.name;
    }
}

// The row has one value for two fields, so the run fails on the data, after the files could be
// opened. The old database must still be there unchanged.
TEST(JFileConverter, FailureKeepsAnEarlierDatabase) {
    ScratchFolder dir;
    WriteFile(dir / "out.PDB", "earlier");
    JFileRun run = Convert(dir, "A,B\n1\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(ReadFile(dir / "out.PDB"), "earlier");
}

TEST(JFileConverter, ProgressPerRowAndField) {
    ScratchFolder dir;
    RecordingProgress progress;
    JFileRun run = Convert(dir, "A,B\n1,2\n3,4\n", nullptr, "Stock", ',', &progress);
    ASSERT_EQ(run.result, 0);
    // Each row reports -1 first and then the index of each field, along with the field count and
    // the name: three calls a row for two fields.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"-1/2/Stock", "0/2/Stock", "1/2/Stock", "-1/2/Stock",
                                                        "0/2/Stock", "1/2/Stock"}));
}

TEST(JFileConverter, SecondRunWritesTheSameBytes) {
    ScratchFolder dir;
    const std::string ifo = "2 3\n10 20\n30\n4\npw\n1\npopup\na\n";
    std::string first = Convert(dir, "A,B\n1,2\n", &ifo).pdb;
    std::string second = Convert(dir, "A,B\n1,2\n", &ifo).pdb;
    // Two failed runs would both give empty strings and compare equal, so this shows that the
    // first run produced something.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(JFileInfoFile, SetsTheAppInfoAndPopups) {
    ScratchFolder dir;
    // Lines in order: types, widths, editing width, first shown column, password, lock, then
    // pop-up lines. Numbers follow C notation, so 0x10 is 16 and 010 is 8. The blank line before
    // the 2 is skipped.
    const std::string ifo = "3 0x10\n40 010\n100\n\n2\nsecret\n1\npopupA\nred\ngreen\npopupB\nx\n";
    JFileRun run = Convert(dir, "A,B\n1,2\n", &ifo);
    ASSERT_EQ(run.result, 0) << run.message;
    const std::string& app = run.file.appInfo;
    // Slots the info file does not mention keep their defaults: the third type stays 1, and the
    // third width, checked next, stays 80.
    EXPECT_EQ(app.substr(420, 6), U16(3) + U16(16) + U16(1));
    EXPECT_EQ(app.substr(464, 6), U16(40) + U16(8) + U16(80));
    EXPECT_EQ(Be16(app, 504), 100u);
    EXPECT_EQ(Be16(app, 548), 1u);
    EXPECT_EQ(Be16(app, 550), 2u);
    EXPECT_EQ(app.substr(552, 12), Padded("secret", 12));
    // Each line is stored with its NUL and one more NUL closes the list: 7 + 4 + 6 + 7 + 2 + 1 =
    // 27. The blank line between pop-ups is not needed here and none is stored.
    EXPECT_EQ(app.substr(564), std::string("popupA\0red\0green\0popupB\0x\0\0", 27));
    // 80 bytes of header and gap, 8 for the one record entry, then the app info with its 27 pop-up
    // bytes. The odd offset 679 shows that no padding is added.
    EXPECT_EQ(run.file.records[0].offset, 80u + 8u + 564u + 27u);
    EXPECT_EQ(PalmPdbDump(dir / "out.PDB"), ExpectedDump(run.file));
    EXPECT_FALSE(Exists("jconv.err"));
}

struct PopupCase {
    const char* name;
    std::string rest;  // password, lock and the pop-up lines
    std::string area;
    std::string password;
};

TEST(JFileInfoFile, PopupAreaAndPassword) {
    // The pop-up area has a minimum of four bytes, so "p" with two NULs gets one more, while
    // longer lists are not padded. An empty line ends the list and what follows is dropped. The
    // password "none" is stored as no password, and others are cut to ten characters in their
    // 12-byte slot.
    const PopupCase cases[] = {
        {"no pop-up lines", "none\n0\n", Zeros(4), ""},
        {"one short line padded", "abc\n0\np\n", std::string("p\0\0\0", 4), "abc"},
        {"cut at the first empty line", "none\n0\npopupA\nred\n\ngreen\n", std::string("popupA\0red\0\0", 12), ""},
        {"long password cut to ten", "abcdefghijk\n0\n", Zeros(4), "abcdefghij"},
        {"CR LF lines", "pw\r\n0\r\nitem\r\n", std::string("item\0\0", 6), "pw"},
    };
    for (const PopupCase& c : cases) {
        ScratchFolder dir;
        // Fixed valid values for type, width, editing width and first shown column, so each case
        // varies only what comes after them.
        const std::string ifo = "1\n80\n80\n1\n" + c.rest;
        JFileRun run = Convert(dir, "A\n1\n", &ifo);
        ASSERT_EQ(run.result, 0) << c.name << ": " << run.message;
        EXPECT_EQ(Hex(run.file.appInfo.substr(564)), Hex(c.area)) << c.name;
        EXPECT_EQ(run.file.appInfo.substr(552, 12), Padded(c.password, 12)) << c.name;
    }
}

TEST(JFileInfoFile, Failures) {
    // One heading and a hundred items, the most that pass. The heading does not count as an item,
    // since one more "i" line is what brings the error.
    const std::string items100 = "popup\n" + Repeat("i\n", 100);
    // Values sit just past their limits, such as 161 for both widths. For the text limit, 41 lines
    // of 98 characters with a NUL each make 4059 bytes, while 40 would make 3960 and stay under
    // 4000; 41 lines also stay clear of the item limit.
    const FailureCase cases[] = {
        {"first shown column 20", "1\n80\n80\n20\nnone\n0\n", "Error: invalid 'first show column' in info file.\n", ""},
        {"width 161", "1\n161\n80\n1\nnone\n0\n", "Error: Invalid field width in info file.\n", ""},
        {"editing width 161", "1\n80\n161\n1\nnone\n0\n", "Error: invalid editing data field width in info file.\n", ""},
        {"lock 2", "1\n80\n80\n1\nnone\n2\n", "Error: invalid password lock entry in info file.\n", ""},
        {"101 items", "1\n80\n80\n1\nnone\n0\n" + items100 + "i\n", "Error: popup list exceeds 100 items\n", ""},
        {"pop-up text over 4000", "1\n80\n80\n1\nnone\n0\n" + Repeat(std::string(98, 'p') + "\n", 41),
         "Error: maximum total popup list length exceeded\n", ""},
        {"missing numbers", "", "Error: Invalid field type in info file.\n", ""},
    };
    for (const FailureCase& c : cases) {
        ScratchFolder dir;
        // The CSV is valid here, so only the info file can cause the failure.
        JFileRun run = Convert(dir, "A\n1\n", &c.csv);
        EXPECT_EQ(run.result, 1) << c.name;
        EXPECT_EQ(run.message, c.message) << c.name;
        std::string crlf = c.message.substr(0, c.message.size() - 1) + "\r\n";
        EXPECT_EQ(ReadFile("jconv.err"), crlf) << c.name;
        EXPECT_FALSE(Exists(dir / "out.PDB") || Exists(dir / "out.PDB.tmp")) << c.name;
    }
    ScratchFolder dir;
    // Only the upper end of the width is refused: -1 passes and is stored as the 16-bit value
    // 0xFFFF.
    const std::string hundred = "1\n-1\n80\n1\nnone\n0\n" + items100;
    JFileRun run = Convert(dir, "A\n1\n", &hundred);
    EXPECT_EQ(run.result, 0) << "100 items and a negative width pass: " << run.message;
    EXPECT_EQ(Be16(run.file.appInfo, 464), 0xFFFFu);
}

TEST(JFileOptions, RecordBytes) {
    csvcore::JFileOptions options;
    options.valid = 1;
    options.separator = ';';
    // Two bytes: the valid flag, then the separator character.
    EXPECT_EQ(csvcore::EncodeJFileOptions(options), (std::vector<std::uint8_t>{0x01, 0x3B}));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        bool result;
        // Decoding returns false when the flag byte is 1 and the saved separator is taken. It
        // returns true when the flag is 0, and then the separator is a comma whatever the second
        // byte holds.
        char separator;
    } cases[] = {
        {"saved", {0x01, ';'}, false, ';'},
        {"not saved by the dialog", {0x00, ';'}, true, ','},
        {"defaults", {0x00, ','}, true, ','},
    };
    for (const Case& c : cases) {
        csvcore::JFileOptions decoded;
        EXPECT_EQ(csvcore::DecodeJFileOptions(c.record, decoded), c.result) << c.name;
        EXPECT_EQ(decoded.separator, c.separator) << c.name;
    }
}

}  // namespace
