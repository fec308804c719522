// pelican.dll through its real exports. Each test loads its own copy of the
// library from a scratch folder, so "hb.opt" lands there and not beside the
// build's binaries.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "CsvMemoryFiles.h"
#include "HanDBaseConverter.h"
#include "CsvPluginTestSupport.h"
#include "host/PluginApi.h"
#include "testkit/TempFolder.h"
#include "testkit/WindowDriver.h"

namespace {

// Each test gets three folders of its own: plugins_ for the library and "hb.opt", source_ for the
// input and destination_ for the databases. The progress record lies outside the fixture, so SetUp
// has to clear what an earlier test left there.
class PelicanTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileA((csvtest::ProgramFolder() + "pelican.dll").c_str(), (plugins_ / "pelican.dll").c_str(),
                              FALSE));
        module_ = LoadLibraryA((plugins_ / "pelican.dll").c_str());
        ASSERT_NE(module_, nullptr);
        csvtest::RecordedProgress().clear();
    }
    // Runs before the folder members are destroyed, so the library is unloaded by then; Windows
    // does not delete the file of a loaded module. The handle is still null when SetUp failed
    // before or at the load, and TearDown runs even then.
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
    }

    template <typename Fn>
    Fn Export(const char* name) {
        return csvtest::PluginExport<Fn>(module_, name);
    }

    // Writes the input into source_ and calls the real export. The buffer starts empty, so a
    // successful conversion, which leaves it alone, gives an empty message.
    int Convert(const std::string& fileName, const std::string& csv, std::string& message) {
        testkit::WriteFileBytes(source_ / fileName, csv);
        char buffer[kPluginMessageSize] = "";
        int result = Export<ConvertFn>("Convert")(source_.Path().c_str(), destination_.Path().c_str(),
                                                  fileName.c_str(), buffer, csvtest::RecordProgress);
        message = buffer;
        return result;
    }

    std::vector<std::string> DestinationFiles() const { return csvtest::FileNamesIn(destination_.Path()); }


    testkit::TempFolder plugins_, source_, destination_;
    HMODULE module_ = nullptr;
};

TEST_F(PelicanTest, Identity) {
    char name[kPluginNameSize] = "";
    char version[kPluginVersionSize] = "";
    EXPECT_STREQ(Export<GetPluginNameFn>("GetPluginName")(name), "HandBase Plugin");
    EXPECT_STREQ(Export<GetPluginVersionFn>("GetPluginVersion")(version), "1.11");
    auto canConvert = Export<CanConvertFn>("CanConvert");
    // The mask looks at the low byte of the result alone. Case does not matter, but the whole
    // extension must match, dot included: a trailing space or an extra "2" is refused.
    for (const char* yes : {".csv", ".CsV"}) EXPECT_TRUE(canConvert(yes) & 0xFF) << yes;
    for (const char* no : {"csv", ".csv ", "", ".csv2"}) EXPECT_FALSE(canConvert(no) & 0xFF) << no;
    StringArray* list = Export<GetConversionListFn>("GetConversionList")();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 1);
    EXPECT_STREQ(list->GetAt(0), ".csv");
    // The exported function hands the list over, so the caller deletes it.
    delete list;
    EXPECT_EQ(GetProcAddress(module_, "GetConversionListStr"), nullptr);
}

TEST_F(PelicanTest, ConvertsWithDefaultOptions) {
    std::string message;
    ASSERT_EQ(Convert("a.csv", "a,b,c\r\n", message), 0) << message;
    EXPECT_EQ(DestinationFiles(), std::vector<std::string>{"a.PDB"});
    // The same bytes as the core gives for the same input.
    csvcore::MemoryFiles files;
    files.inputs["in"] = {'a', ',', 'b', ',', 'c', '\r', '\n'};
    struct : csvcore::ConversionReport {
        void Progress(int, int, const char*) override {}
    } quiet;
    std::string ignored;
    // The database name "a" and the empty braces, meaning default options, mirror what the plugin
    // passes for "a.csv" without an options file.
    ASSERT_EQ(csvcore::ConvertCsvToHanDBase(files, quiet, "in", "out", "a", {}, ignored), 1);
    std::string written = testkit::ReadFileBytes(destination_ / "a.PDB");
    EXPECT_EQ(written, std::string(files.committed["out"].begin(), files.committed["out"].end()));
    // One call with -1 comes first, then rows count from 0, so a single row gives "-1/1" and
    // "0/1".
    EXPECT_EQ(csvtest::RecordedProgress(), (std::vector<std::string>{"-1/1 a", "0/1 a"}));
}

TEST_F(PelicanTest, ReadsOptionsFileAtEveryConvert) {
    std::string message;
    ASSERT_EQ(Convert("b.csv", "x;y\r\n1;2\r\n", message), 0) << message;
    // Byte 77 is the low byte of the record count at offset 76. In this test 31 records come on
    // top of the data rows: two rows give 33, and one row below gives 32.
    EXPECT_EQ(testkit::ReadFileBytes(destination_ / "b.PDB")[77], 32 + 1);  // two data rows, one field

    // Byte 4 is the field names flag and byte 8 the separator.
    const char options[12] = {1, 0, 0, 0, 1, 0, 0, 0, ';', 0, 0, 0};
    ASSERT_TRUE(testkit::WriteFileBytes(plugins_ / "hb.opt", std::string(options, sizeof options)));
    // The library stays loaded between the two calls, so the new result shows that the file is
    // read again and not remembered from the first conversion.
    ASSERT_EQ(Convert("b.csv", "x;y\r\n1;2\r\n", message), 0) << message;
    std::string db = testkit::ReadFileBytes(destination_ / "b.PDB");
    EXPECT_EQ(db[77], 32);  // one data row after the names
    // The 78-byte header, 32 list entries of 8 bytes and 42 more bytes put this at 376. The first
    // field name is then at 376 + 222 + 36 = 634 and the second 56 bytes later, at 690.
    std::size_t master = 78 + 8 * 32 + 42;
    EXPECT_EQ(db.substr(master + 222 + 36, 2), std::string("x\0", 2));
    EXPECT_EQ(db.substr(master + 222 + 56 + 36, 2), std::string("y\0", 2));
}

TEST_F(PelicanTest, LongBaseNameKeptInFileNameCutInDatabase) {
    const std::string base(40, 'n');
    std::string message;
    ASSERT_EQ(Convert(base + ".csv", "v\r\n", message), 0) << message;
    std::string db = testkit::ReadFileBytes(destination_ / (base + ".PDB"));
    ASSERT_GE(db.size(), 78u);
    // The name field has 32 bytes, so 31 letters leave room for the terminating zero.
    EXPECT_EQ(db.substr(0, 32), std::string(31, 'n') + '\0');
}

TEST_F(PelicanTest, FailureLeavesNoFileAndNamesTheCause) {
    char buffer[kPluginMessageSize] = "";
    // Calls the export directly, because the Convert helper would create the source file that must
    // be absent here.
    int result = Export<ConvertFn>("Convert")(source_.Path().c_str(), destination_.Path().c_str(), "missing.csv",
                                              buffer, csvtest::RecordProgress);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(buffer),
              "HandBase plugin error: Opening File: " + source_.Path() + "missing.csv for Reading\n");
    EXPECT_TRUE(DestinationFiles().empty());

    std::string message;
    std::string tooManyRows;
    // The loop includes its upper bound, so it makes one row too many: 65505 empty lines against a
    // limit of 65504. An empty line counts as a row.
    for (std::size_t i = 0; i <= csvcore::kHanDBaseMaxDataRows; ++i) tooManyRows += "\r\n";
    EXPECT_EQ(Convert("big.csv", tooManyRows, message), 1);
    EXPECT_EQ(message, "HandBase plugin error: ERROR:More than 65504 records at line 65505!");
    EXPECT_TRUE(DestinationFiles().empty());
}

TEST_F(PelicanTest, NewDatabaseReplacesOlderOneUnlessItCannot) {
    ASSERT_TRUE(testkit::WriteFileBytes(destination_ / "a.PDB", "old"));
    std::string message;
    ASSERT_EQ(Convert("a.csv", "1\r\n", message), 0) << message;
    const std::string first = testkit::ReadFileBytes(destination_ / "a.PDB");
    // The sum is 2625 bytes, so nothing of the three old bytes is kept in front of or behind the
    // new database.
    EXPECT_EQ(first.size(), 368u + 8 + 2152 + 90 + 7);

    // A name that cannot be replaced (here a folder) fails the conversion,
    // and no staging file is left for the conduit to find.
    ASSERT_TRUE(CreateDirectoryA((destination_ / "b.PDB").c_str(), nullptr));
    EXPECT_EQ(Convert("b.csv", "2\r\n", message), 1);
    EXPECT_EQ(message, "HandBase plugin error: Couldn't open " + destination_.Path() + "b.PDB file for writing");
    // The folder "b.PDB" is still there but is not listed, since the list holds files and not
    // folders.
    EXPECT_EQ(DestinationFiles(), std::vector<std::string>{"a.PDB"});
}

TEST_F(PelicanTest, ConfigureShowsAndSavesOptions) {
    const char options[12] = {1, 0, 0, 0, 1, 0, 0, 0, ';', 0, 0, 0};
    ASSERT_TRUE(testkit::WriteFileBytes(plugins_ / "hb.opt", std::string(options, sizeof options)));
    auto configure = Export<ConfigureFn>("Configure");
    ASSERT_NE(configure, nullptr);
    // Configure returns only when the dialog closes, so it runs on a second thread while this one
    // finds the window and works its controls.
    std::thread dialogThread(configure);
    HWND dialog = testkit::WaitForWindow("HandBase Plugin Configuration");
    ASSERT_NE(dialog, nullptr);
    char text[8] = "";
    // 1001 is the separator box and 1000 the check box, as in PelicanResources.h.
    GetDlgItemTextA(dialog, 1001, text, sizeof text);
    EXPECT_STREQ(text, ";");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1000), BST_CHECKED);
    // Cleared separator: OK stores the comma; the check box stays as shown.
    SetDlgItemTextA(dialog, 1001, "");
    EXPECT_TRUE(testkit::PressButton(dialog, "OK"));
    // The save happens before Configure returns, so the file may be read only after the join.
    dialogThread.join();
    const char saved[12] = {1, 0, 0, 0, 1, 0, 0, 0, ',', 0, 0, 0};
    EXPECT_EQ(testkit::ReadFileBytes(plugins_ / "hb.opt"), std::string(saved, sizeof saved));
}

TEST_F(PelicanTest, AQuoteSeparatorIsNeitherShownNorSavedNorUsed) {
    const char options[12] = {1, 0, 0, 0, 0, 0, 0, 0, '"', 0, 0, 0};
    ASSERT_TRUE(testkit::WriteFileBytes(plugins_ / "hb.opt", std::string(options, sizeof options)));
    // With the comma, the quoted "x,y" is one field and the quotes inside the second row are plain
    // input. A quote used as the separator would split both rows elsewhere, so equal databases
    // show that it was not used.
    const std::string csv = "\"x,y\",z\r\nx\"y\"z,2\r\n";
    std::string message;
    ASSERT_EQ(Convert("q.csv", csv, message), 0) << message;
    const std::string withQuote = testkit::ReadFileBytes(destination_ / "q.PDB");
    // Without the file the second conversion runs on the defaults, which gives the comma result to
    // compare with.
    ASSERT_TRUE(DeleteFileA((plugins_ / "hb.opt").c_str()));
    ASSERT_EQ(Convert("q.csv", csv, message), 0) << message;
    EXPECT_EQ(withQuote, testkit::ReadFileBytes(destination_ / "q.PDB")) << "read as with the comma";
    // Puts the quote back so that the dialog, too, has to load it from the file.
    ASSERT_TRUE(testkit::WriteFileBytes(plugins_ / "hb.opt", std::string(options, sizeof options)));

    std::thread dialogThread(Export<ConfigureFn>("Configure"));
    HWND dialog = testkit::WaitForWindow("HandBase Plugin Configuration");
    ASSERT_NE(dialog, nullptr);
    char text[8] = "";
    GetDlgItemTextA(dialog, 1001, text, sizeof text);
    EXPECT_STREQ(text, ",");
    SetDlgItemTextA(dialog, 1001, "\"");
    EXPECT_TRUE(testkit::PressButton(dialog, "OK"));
    dialogThread.join();
    // Byte 8 held the quote before the dialog opened, so the comma proves that OK wrote the file.
    EXPECT_EQ(testkit::ReadFileBytes(plugins_ / "hb.opt")[8], ',');
}

TEST_F(PelicanTest, ConfigureCancelKeepsOptions) {
    std::thread dialogThread(Export<ConfigureFn>("Configure"));
    HWND dialog = testkit::WaitForWindow("HandBase Plugin Configuration");
    ASSERT_NE(dialog, nullptr);
    char text[8] = "";
    GetDlgItemTextA(dialog, 1001, text, sizeof text);
    EXPECT_STREQ(text, ",");  // the default without a file
    EXPECT_TRUE(testkit::PressButton(dialog, "Cancel"));
    dialogThread.join();
    // No file existed at the start, so its absence shows that neither opening the dialog nor
    // cancelling it writes one.
    EXPECT_FALSE(testkit::FileExists(plugins_ / "hb.opt"));
}

}  // namespace
