// avocet.dll through its real exports, as the plug-in host drives it.
#include <gtest/gtest.h>

#include "CsvStdioFiles.h"
#include "JFileConverter.h"
#include "PluginTestSteps.h"

namespace {

using namespace jconvtest;

// What the core writes for the same input and name, for comparison.
std::string CoreOutput(const std::string& csvPath, const std::string& name, const std::string& infoName = "") {
    // The expected database goes beside the CSV file under its own suffix, so it cannot overwrite
    // the plug-in's .PDB output.
    const std::string output = csvPath + ".expected";
    const char* args[] = {"", "", csvPath.c_str(), output.c_str(), name.c_str(), infoName.c_str()};
    char message[256];
    csvcore::StdioFiles files;
    // An argument count of 6 adds the info file. The separator is fixed to a comma, so this
    // comparison suits only comma-separated input.
    csvcore::ConvertCsvToJFile(infoName.empty() ? 5 : 6, args, message, name.c_str(), ',', files, nullptr);
    return TakeFile(output);
}

TEST(Avocet, Identity) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "avocet.dll");
    ASSERT_NE(plugin.module(), nullptr);
    ExpectCsvIdentity(plugin, "JFile Plugin", true);
}

TEST(Avocet, ConvertsIntoTheDestinationFolder) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "avocet.dll");
    ConversionFolders folders(temp);
    // Forty characters exceed the 31 that fit a database name with its terminator. The file name
    // must keep all 40 while the name inside the database is cut.
    const std::string longName(40, 'L');
    testkit::WriteFileBytes(folders.source + longName + ".csv", "Name,Qty\n\"a,b\",1\n");

    std::string message;
    ASSERT_EQ(plugin.Convert(folders.source, folders.destination, longName + ".csv", message), 0) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(PluginUnderTest::progressCalls, 3);
    const std::string pdb = testkit::ReadFileBytes(folders.destination + longName + ".PDB");
    // The name field is the first 32 bytes: 31 letters and a zero byte.
    EXPECT_EQ(pdb.substr(0, 32), std::string(31, 'L') + '\0');
    EXPECT_EQ(pdb, CoreOutput(folders.source + longName + ".csv", std::string(31, 'L')));
    EXPECT_FALSE(testkit::FileExists(folders.current + "jconv.err"));
    EXPECT_FALSE(testkit::FileExists(folders.destination + longName + ".PDB.tmp"));
}

TEST(Avocet, ReadsTheInfoFileFromTheCurrentFolder) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "avocet.dll");
    ConversionFolders folders(temp);
    testkit::WriteFileBytes(folders.source + "Stock.csv", "A,B\n1,2\n");
    testkit::WriteFileBytes(folders.current + "Stock.ifo", "2 3\n40 50\n60\n2\nsecret\n1\npopup\nred\n");

    std::string message;
    ASSERT_EQ(plugin.Convert(folders.source, folders.destination, "Stock.csv", message), 0) << message;
    const std::string pdb = testkit::ReadFileBytes(folders.destination + "Stock.PDB");
    // The core receives the bare name Stock.ifo, so it finds the file through the current folder,
    // just as the plug-in does.
    EXPECT_EQ(pdb, CoreOutput(folders.source + "Stock.csv", "Stock", "Stock.ifo"));
    // Equality alone would also hold if both sides ignored the info file. Finding its text at byte
    // 640 shows that it was really used.
    EXPECT_EQ(pdb.substr(88 + 552, 6), std::string("secret"));
}

TEST(Avocet, FailureLeavesOnlyTheErrorFile) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "avocet.dll");
    ConversionFolders folders(temp);
    // The name row has two fields and the data row only one, which makes record 1 fail.
    testkit::WriteFileBytes(folders.source + "Stock.csv", "A,B\n1\n");
    // An existing database must survive a failed conversion, because output takes its final name
    // only on Commit.
    testkit::WriteFileBytes(folders.destination + "Stock.PDB", "earlier");

    std::string message;
    EXPECT_EQ(plugin.Convert(folders.source, folders.destination, "Stock.csv", message), 1);
    EXPECT_EQ(message, "Data format error - missing field data at record: 1 \n");
    // The error file ends its line with CR LF, while the host's message has a bare line feed.
    EXPECT_EQ(testkit::ReadFileBytes(folders.current + "jconv.err"),
              "Data format error - missing field data at record: 1 \r\n");
    EXPECT_EQ(testkit::ReadFileBytes(folders.destination + "Stock.PDB"), "earlier");
    EXPECT_FALSE(testkit::FileExists(folders.destination + "Stock.PDB.tmp"));
}

TEST(Avocet, ConfigureSavesTheSeparatorForTheNextConversion) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "avocet.dll");
    ConversionFolders folders(temp);
    std::string shown;
    // The callback works on the open dialog: it notes the separator shown, then replaces it before
    // the named button takes effect.
    ASSERT_TRUE(RunConfigure(plugin, "JFile Plugin Configuration", "OK", [&](HWND dialog) {
        shown = EditText(dialog, 1000);
        SetDlgItemTextA(dialog, 1000, ";");
    }));
    EXPECT_EQ(shown, ",");
    EXPECT_EQ(testkit::ReadFileBytes(plugin.folder() + "jf.opt"), "\x01;");

    ASSERT_TRUE(RunConfigure(plugin, "JFile Plugin Configuration", "Cancel", [&](HWND dialog) {
        shown = EditText(dialog, 1000);
        SetDlgItemTextA(dialog, 1000, "|");
    }));
    // The second dialog shows the semicolon, so the saved file was read back.
    EXPECT_EQ(shown, ";");
    EXPECT_EQ(testkit::ReadFileBytes(plugin.folder() + "jf.opt"), "\x01;") << "Cancel saves nothing";

    // With a semicolon as separator, the comma in 1,5 is data; splitting by commas would break the
    // value in two.
    testkit::WriteFileBytes(folders.source + "Semi.csv", "A;B\n1,5;2\n");
    std::string message;
    ASSERT_EQ(plugin.Convert(folders.source, folders.destination, "Semi.csv", message), 0) << message;
    const std::string pdb = testkit::ReadFileBytes(folders.destination + "Semi.PDB");
    // The two values with their terminators take 4 + 2 = 6 bytes. The explicit length keeps the
    // embedded zeros, and the split literal stops \0 and 2 from joining into one octal escape.
    EXPECT_EQ(pdb.substr(pdb.size() - 6), std::string("1,5\0" "2\0", 6));
}

}  // namespace
