// sparrow.dll through its real exports, with the user's list separator set
// in the Wine prefix (restored afterwards).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CsvPluginTestSupport.h"
#include "host/PluginApi.h"
#include "testkit/TempFolder.h"

namespace {

std::string ListSeparator() {
    char text[8] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, text, sizeof text);
    return text;
}

// Loads the library by name and needs no private copy, as no options file is written beside it.
// The list separator belongs to the user's settings and outlives the process, so it is saved
// before a test changes it and put back in TearDown.
class SparrowTest : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA("sparrow.dll");
        ASSERT_NE(module_, nullptr);
        savedSeparator_ = ListSeparator();
        csvtest::RecordedProgress().clear();
    }
    void TearDown() override {
        SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, savedSeparator_.c_str());
        if (module_ != nullptr) FreeLibrary(module_);
    }

    int Convert(const std::string& fileName, const std::string& csv, std::string& message) {
        testkit::WriteFileBytes(source_ / fileName, csv);
        // The buffer starts with text, so an empty message after a success proves that the plugin
        // cleared it.
        char buffer[kPluginMessageSize] = "left over";
        auto convert = csvtest::PluginExport<ConvertFn>(module_, "Convert");
        int result = convert(source_.Path().c_str(), destination_.Path().c_str(), fileName.c_str(), buffer,
                             csvtest::RecordProgress);
        message = buffer;
        return result;
    }

    std::vector<std::string> DestinationFiles() const { return csvtest::FileNamesIn(destination_.Path()); }


    testkit::TempFolder source_, destination_;
    HMODULE module_ = nullptr;
    std::string savedSeparator_;
};

TEST_F(SparrowTest, Identity) {
    char name[kPluginNameSize] = "";
    char version[kPluginVersionSize] = "";
    auto getName = csvtest::PluginExport<GetPluginNameFn>(module_, "GetPluginName");
    auto getVersion =
        csvtest::PluginExport<GetPluginVersionFn>(module_, "GetPluginVersion");
    auto canConvert = csvtest::PluginExport<CanConvertFn>(module_, "CanConvert");
    auto getList =
        csvtest::PluginExport<GetConversionListFn>(module_, "GetConversionList");
    EXPECT_STREQ(getName(name), "Rowkeeper Plugin");
    EXPECT_STREQ(getVersion(version), "1.02");
    EXPECT_TRUE(canConvert(".CSV") & 0xFF);
    EXPECT_FALSE(canConvert("csv") & 0xFF);
    StringArray* list = getList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 1);
    EXPECT_STREQ(list->GetAt(0), ".csv");
    delete list;
    // Not configurable: the host learns it from the missing export.
    EXPECT_EQ(GetProcAddress(module_, "Configure"), nullptr);
}

TEST_F(SparrowTest, ConvertsWithTheListSeparator) {
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, ","));
    std::string message;
    // The blank middle line is skipped: three lines give two records, and the progress calls below
    // count to 2.
    ASSERT_EQ(Convert("rows.csv", "a,b\r\n\r\nc\r\n", message), 0) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(DestinationFiles(), std::vector<std::string>{"rows_CSV.PDB"});
    std::string db = testkit::ReadFileBytes(destination_ / "rows_CSV.PDB");
    EXPECT_EQ(db.substr(0, 9), std::string("rows_CSV\0", 9));
    // The data starts at 96: 78 header bytes, two list entries of 8 and 2 more bytes. Each record
    // opens with its field count in two bytes, then each field has a zero before and after its
    // text. The explicit length 13 keeps the zeros in the comparison.
    EXPECT_EQ(db.substr(96), std::string("\0\2\0a\0\0b\0\0\1\0c\0", 13));
    EXPECT_EQ(csvtest::RecordedProgress(), (std::vector<std::string>{"-1/2 rows_CSV", "0/2 rows_CSV", "1/2 rows_CSV"}));

    // A changed separator applies to the next conversion.
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, ";"));
    ASSERT_EQ(Convert("rows.csv", "a,b;c\r\n", message), 0) << message;
    db = testkit::ReadFileBytes(destination_ / "rows_CSV.PDB");
    // One record moves the data to 78 + 8 + 2 = 88. The comma is now ordinary text, so "a,b" is
    // the first of two fields.
    EXPECT_EQ(db.substr(88), std::string("\0\2\0a,b\0\0c\0", 10));
}

TEST_F(SparrowTest, LongBaseNameCutTo27ThenCsv) {
    // The 30 letters are cut to 27, and "_CSV" brings the name to 31, which with its terminating
    // zero fills the 32-byte field. The file name is cut the same way.
    const std::string base(30, 'n');
    std::string message;
    ASSERT_EQ(Convert(base + ".csv", "v\r\n", message), 0) << message;
    const std::string expected = std::string(27, 'n') + "_CSV";
    EXPECT_EQ(DestinationFiles(), std::vector<std::string>{expected + ".PDB"});
    EXPECT_EQ(testkit::ReadFileBytes(destination_ / (expected + ".PDB")).substr(0, 32), expected + '\0');
}

TEST_F(SparrowTest, EmptySourceFailsWithoutOutput) {
    std::string message;
    // A file of blank lines has bytes but no rows, and counts as empty.
    EXPECT_EQ(Convert("blank.csv", "\r\n\r\n", message), 2);
    EXPECT_EQ(message, "Source file is empty: " + source_.Path() + "blank.csv");
    EXPECT_TRUE(DestinationFiles().empty());
}

}  // namespace
