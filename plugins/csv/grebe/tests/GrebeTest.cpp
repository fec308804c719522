// grebe.dll through its real exports, as the plug-in host drives it.
#include <gtest/gtest.h>

#include "CsvStdioFiles.h"
#include "MobileDbConverter.h"
#include "PluginTestSteps.h"

namespace {

using namespace jconvtest;

// Runs the core directly on the same CSV file, giving the bytes that the plug-in's database must
// equal. The output has its own name beside the input, so it does not overwrite the plug-in's.
std::string CoreOutput(const std::string& csvPath, const std::string& name, const std::string& widths,
                       const std::string& separator) {
    const std::string output = csvPath + ".expected";
    const char* args[] = {"", csvPath.c_str(), output.c_str(), name.c_str(), widths.c_str(), separator.c_str()};
    char message[256];
    csvcore::StdioFiles files;
    csvcore::ConvertCsvToMobileDb(6, args, message, files, nullptr);
    return TakeFile(output);
}

TEST(Grebe, Identity) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "grebe.dll");
    ASSERT_NE(plugin.module(), nullptr);
    ExpectCsvIdentity(plugin, "MobileDB Plugin", true);
}

TEST(Grebe, ConvertsWithDefaultSettings) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "grebe.dll");
    ConversionFolders folders(temp);
    // The extra dot checks that only the last extension is cut, giving "a.b.PDB" and the database
    // name "a.b". The quoted field holds a separator that must not split it.
    testkit::WriteFileBytes(folders.source + "a.b.csv", "Name,Qty\n\"a,b\",1\nx,y\n");

    std::string message;
    ASSERT_EQ(plugin.Convert(folders.source, folders.destination, "a.b.csv", message), 0) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(PluginUnderTest::progressCalls, 3);
    const std::string pdb = testkit::ReadFileBytes(folders.destination + "a.b.PDB");
    // The database name opens the file. The explicit length 4 brings the closing NUL into the
    // comparison.
    EXPECT_EQ(pdb.substr(0, 4), std::string("a.b\0", 4));
    // With no options file saved yet, the widths "80" and the comma are the defaults in force.
    EXPECT_EQ(pdb, CoreOutput(folders.source + "a.b.csv", "a.b", "80", ","));
}

TEST(Grebe, FailureLeavesNoDatabase) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "grebe.dll");
    ConversionFolders folders(temp);
    // The last row has one field where the header has two. The message calls it record 1: the
    // header is not counted, and "1,2" is record 0.
    testkit::WriteFileBytes(folders.source + "Stock.csv", "A,B\n1,2\n3\n");
    std::string message;
    EXPECT_EQ(plugin.Convert(folders.source, folders.destination, "Stock.csv", message), 1);
    EXPECT_EQ(message, "Not enough fields at record 1\n");
    EXPECT_FALSE(testkit::FileExists(folders.destination + "Stock.PDB"));
    EXPECT_EQ(plugin.Convert(folders.source, folders.destination, "Missing.csv", message), 1);
    // For a missing input the message is just its full path.
    EXPECT_EQ(message, folders.source + "Missing.csv");
}

// Opens the dialog twice: the first round checks the defaults and the saved bytes, the second that
// saved settings come back and reach the conversion.
TEST(Grebe, ConfigureSavesSeparatorAndWidths) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "grebe.dll");
    ConversionFolders folders(temp);
    std::string shownSeparator, shownWidths;
    ASSERT_TRUE(RunConfigure(plugin, "MobileDB Plugin Configuration", "OK", [&](HWND dialog) {
        shownSeparator = EditText(dialog, 1000);
        shownWidths = EditText(dialog, 1001);
        SetDlgItemTextA(dialog, 1000, ";");
        SetDlgItemTextA(dialog, 1001, "");
    }));
    EXPECT_EQ(shownSeparator, ",");
    EXPECT_EQ(shownWidths, "80");
    // The file is 257 bytes long: a byte of 1, the separator, and the widths text filled up with
    // NULs to 255.
    EXPECT_EQ(testkit::ReadFileBytes(plugin.folder() + "mdb.opt"), "\x01;80" + std::string(253, '\0'))
        << "an empty widths text is saved as 80";

    ASSERT_TRUE(RunConfigure(plugin, "MobileDB Plugin Configuration", "OK", [&](HWND dialog) {
        // The separator box is left alone, so the semicolon used below must have come from the
        // file saved in the first round.
        SetDlgItemTextA(dialog, 1001, "10,20");
    }));
    // With the semicolon as separator, the comma in "1,5" is plain data and the row has two fields
    // like its header.
    testkit::WriteFileBytes(folders.source + "Semi.csv", "A;B\n1,5;2\n");
    std::string message;
    ASSERT_EQ(plugin.Convert(folders.source, folders.destination, "Semi.csv", message), 0) << message;
    EXPECT_EQ(testkit::ReadFileBytes(folders.destination + "Semi.PDB"),
              CoreOutput(folders.source + "Semi.csv", "Semi", "10,20", ";"));
}

}  // namespace
