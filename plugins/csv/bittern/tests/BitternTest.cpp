// bittern.dll through its real exports, as the plug-in host drives it.
#include <gtest/gtest.h>

#include "CsvStdioFiles.h"
#include "JFileProConverter.h"
#include "PluginTestSteps.h"

namespace {

using namespace jconvtest;

// Runs the core directly with a given separator, so a test can check which one the plug-in took
// from the regional settings.
std::string CoreOutput(const std::string& csvPath, const std::string& name, char separator) {
    const std::string output = csvPath + ".expected";
    const char* args[] = {"", "", csvPath.c_str(), output.c_str(), name.c_str()};
    char message[256];
    csvcore::StdioFiles files;
    csvcore::ConvertCsvToJFilePro(5, args, message, name.c_str(), separator, files, nullptr);
    return TakeFile(output);
}

// Sets the user's list separator for the life of the object.
class ListSeparatorOverride {
public:
    // The earlier separator is read before it is replaced; the destructor needs it to put the
    // user's setting back.
    explicit ListSeparatorOverride(const char* separator) {
        char previous[16] = "";
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, previous, sizeof previous);
        previous_ = previous;
        set_ = SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, separator) != 0;
    }
    // The setting belongs to the user's account, not to this process, so leaving it changed would
    // affect other programs after the test.
    ~ListSeparatorOverride() { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, previous_.c_str()); }
    // Tests check this first, since a refused change would leave the conversion running with the
    // user's own separator.
    bool set() const { return set_; }

private:
    std::string previous_;
    bool set_ = false;
};

TEST(Bittern, Identity) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "bittern.dll");
    ASSERT_NE(plugin.module(), nullptr);
    ExpectCsvIdentity(plugin, "JFilePro Plugin", false);
}

TEST(Bittern, SplitsByTheUsersListSeparator) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "bittern.dll");
    ConversionFolders folders(temp);
    // Both separators accept this file but split it differently: a comma gives 1 and 5;2, a
    // semicolon gives 1,5 and 2.
    testkit::WriteFileBytes(folders.source + "Stock.csv", "A;B\n1,5;2\n");
    std::string message;
    {
        // The inner scope restores the user's separator before the next override reads it.
        ListSeparatorOverride comma(",");
        ASSERT_TRUE(comma.set());
        ASSERT_EQ(plugin.Convert(folders.source, folders.destination, "Stock.csv", message), 0) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(testkit::ReadFileBytes(folders.destination + "Stock.PDB"),
                  CoreOutput(folders.source + "Stock.csv", "Stock", ','));
    }
    {
        // The same loaded plug-in converts again, so success here shows that the separator is read
        // per conversion and not kept from the first.
        ListSeparatorOverride semicolon(";");
        ASSERT_TRUE(semicolon.set());
        ASSERT_EQ(plugin.Convert(folders.source, folders.destination, "Stock.csv", message), 0) << message;
        EXPECT_EQ(PluginUnderTest::progressCalls, 3);
        const std::string pdb = testkit::ReadFileBytes(folders.destination + "Stock.PDB");
        EXPECT_EQ(pdb, CoreOutput(folders.source + "Stock.csv", "Stock", ';'));
        // Two big-endian lengths, 4 and 2, count each value with its terminator; the texts follow,
        // making 4 + 4 + 2 = 10 bytes. The literal is split so that \x02 does not absorb the digit
        // 1.
        EXPECT_EQ(pdb.substr(pdb.size() - 10), std::string("\0\x04\0\x02" "1,5\0" "2\0", 10));
    }
}

TEST(Bittern, FailureLeavesNoDatabase) {
    testkit::TempFolder temp;
    PluginUnderTest plugin(temp, "bittern.dll");
    ConversionFolders folders(temp);
    // The quote opened in the data row never closes, so the error comes only after the name row
    // has been accepted.
    testkit::WriteFileBytes(folders.source + "Stock.csv", "A\n\"open\n");
    std::string message;
    EXPECT_EQ(plugin.Convert(folders.source, folders.destination, "Stock.csv", message), 1);
    EXPECT_EQ(message, "Unclosed quoted string\n");
    EXPECT_FALSE(testkit::FileExists(folders.destination + "Stock.PDB"));
    // The temporary file must be gone too, as an uncommitted output is discarded.
    EXPECT_FALSE(testkit::FileExists(folders.destination + "Stock.PDB.tmp"));
}

}  // namespace
