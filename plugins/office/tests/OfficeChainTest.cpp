// Office documents through the plug-in host's chain, as the desktop program
// and the conduit convert them: each intermediate file goes to the plug-in
// for its extension and is deleted after its step. The finished database
// and osprey's own comma-separated file are left for independent readers
// (Palm::PDB, Python's csv) in the build's chain-output folder.
#include <algorithm>
#include <cstring>

#include "OfficeTestFixture.h"
#include "PluginHost.h"

namespace officetest {
namespace {

// Each test copies its plug-ins into plugins_ and calls Run, which has the host load that folder
// and drive the chain from source_ to destination_. Which plug-ins are installed decides how far a
// chain gets.
class OfficeChains : public OfficeTestFixture {
protected:
    void SetUp() override {
        OfficeTestFixture::SetUp();
        ASSERT_TRUE(CreateDirectoryA(plugins_.c_str(), nullptr));
    }
    void TearDown() override {
        // Unloaded first: Windows does not delete a DLL file while it is loaded.
        UnloadPlugins();
        OfficeTestFixture::TearDown();
    }
    void Install(const std::string& built, const std::string& as = "") {
        ASSERT_TRUE(CopyFileA((ProgramFolder() + built).c_str(), (plugins_ + (as.empty() ? built : as)).c_str(), FALSE))
            << built;
    }
    // Returns the host's result, 0 for a finished chain, or -100 when no plug-in takes the first
    // extension. The name must hold a dot. The folder is read at this point, so plug-ins must be
    // installed beforehand.
    int Run(const std::string& fileName, std::string& message) {
        LoadPlugins(plugins_.c_str(), false);
        const char* dot = std::strrchr(fileName.c_str(), '.');
        HMODULE plugin = FindPluginForExtension(dot);
        if (plugin == nullptr) return -100;
        auto convert = reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "Convert")));
        char buffer[kPluginMessageSize] = "";
        int result = RunConversion(convert, source_.c_str(), destination_.c_str(), fileName.c_str(), buffer,
                                   &TraceProgress);
        message = buffer;
        return result;
    }
    void KeepForReaders(const std::string& fileName) {
        CreateDirectoryA(LS_OFFICE_CHAIN_OUTPUT, nullptr);
        ASSERT_TRUE(CopyFileA((destination_ + fileName).c_str(), (std::string(LS_OFFICE_CHAIN_OUTPUT) + fileName).c_str(),
                              FALSE));
    }

    const std::string plugins_ = temp_ / "lsplugins\\";
};

// The second sheet is the active one, so Notes must not reach the output; the comma and the quotes
// in Costs need CSV quoting.
const char kBudget[] = "#active 2\n#sheet Notes\nignore\tme\n#sheet Costs\nItem\tCost\nTea, green\t3\nSay \"hi\"\t4\n";

TEST_F(OfficeChains, WorkbookBecomesCsvThenHanDBase) {
    ASSERT_TRUE(testkit::WriteFileBytes(source_ + "Budget.xls", kBudget));
    // osprey alone: its own comma-separated file, for Python's csv reader.
    Install("osprey.dll");
    std::string message;
    // osprey succeeds, but nothing takes its .csv, so the chain ends with 1.
    ASSERT_EQ(Run("Budget.xls", message), 1);
    EXPECT_EQ(message, "ERROR: unable to find a plugin to convert Budget.csv.");
    EXPECT_TRUE(FilesIn(destination_).empty());  // the host deleted the orphan

    UnloadPlugins();
    // Run outside the host, which would delete the CSV file; -1 is the plug-in's own success,
    // where the host gives 0.
    OfficePluginUnderTest alone(temp_, "osprey.dll");
    ASSERT_EQ(alone.Convert(source_, destination_, "Budget.xls", message), -1) << message;
    KeepForReaders("Budget.csv");
    DeleteFileA((destination_ + "Budget.csv").c_str());

    Install("pelican.dll");
    // Without this, the "end" looked for below could come from an earlier conversion.
    DeleteFileA((scenario_ + "trace.txt").c_str());
    ASSERT_EQ(Run("Budget.xls", message), 0) << message;
    EXPECT_EQ(FilesIn(destination_), Lines{"Budget.PDB"});
    Lines trace = TraceShort();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "end"), trace.end());
    EXPECT_EQ(testkit::ReadFileBytes(source_ + "Budget.xls"), kBudget);
    KeepForReaders("Budget.PDB");
}

TEST_F(OfficeChains, PresentationBecomesRtfThenTextThenADatabase) {
    ASSERT_TRUE(testkit::WriteFileBytes(source_ + "deck.ppt", "Welcome\nAgenda\n"));
    Install("kestrel.dll");
    Install("cormorant.dll");
    Install("test_text.dll");
    std::string message;
    ASSERT_EQ(Run("deck.ppt", message), 0) << message;
    EXPECT_EQ(FilesIn(destination_), Lines{"deck.PDB"});
    // The expected content is the name of the last plug-in, which shows that it made the database.
    EXPECT_EQ(testkit::ReadFileBytes(destination_ + "deck.PDB"), "test_text.dll");
    Lines trace = TraceShort();
    auto has = [&](const std::string& line) { return std::find(trace.begin(), trace.end(), line) != trace.end(); };
    // What PowerPoint saves in the destination folder is what Word opens, so from the second step
    // on the chain reads from there.
    EXPECT_TRUE(has("Presentation.SaveAs(\"%T%dst\\deck.rtf\", 6, 0)"));
    EXPECT_TRUE(has("Documents.Open(\"%T%dst\\deck.rtf\", 0, 1, 0, -, -, 0, -, -, -)"));
    EXPECT_TRUE(has("Document.SaveAs(\"%T%dst\\deck.txt\", 2, 0, -, 0, -, 0, 0, 0, 0, 0)"));
    // One for PowerPoint and one for Word.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "end"), 2);
}

}  // namespace
}  // namespace officetest
