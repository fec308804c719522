/*
 * Runs whole conversion chains through RunConversion with small test plugins and checks the result
 * code, the message and the files left behind. Each run writes a document, finds the plugin for
 * its extension and hands over that plugin's Convert; RunConversion then follows the intermediate
 * files from plugin to plugin. A table covers how chains end, and separate tests cover message
 * termination, progress calls and converting in place. Plugins are loaded before each test and
 * unloaded after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TempFolder.h"
#include "TestPlugins.h"

namespace {

std::vector<std::string> g_progressTexts;

// Keeps the text of calls with step -1 and ignores the others, so g_progressTexts lists one kind
// of report in the order it came.
int LS_PLUGIN_CALL RecordProgress(int step, int, const char* text) {
    if (step == -1) g_progressTexts.push_back(text);
    return 0;
}

// The chain plug-in names its intermediate files by the document's
// extension; the text plug-in finishes ".txt", the fail plug-in fails
// ".bad", and ".noc" has a plug-in without Convert.
class ConversionChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* plugin : {"test_text.dll", "test_chain.dll", "test_fail.dll", "test_noconvert.dll"})
            hosttest::CopyTestPlugin(plugins_.Path(), plugin);
        LoadPlugins(plugins_.Path().c_str(), false);
        g_progressTexts.clear();
    }
    void TearDown() override { UnloadPlugins(); }

    // Writes the document, picks the first plugin by the text from the last dot on, and runs the
    // chain from there. The name must hold a dot, as strrchr's result is passed on unchecked. No
    // test expects -2, so a missing plugin also fails the caller's comparison.
    int Run(const std::string& sourceFolder, const std::string& fileName) {
        testkit::WriteFileBytes(sourceFolder + fileName, "document");
        HMODULE plugin = FindPluginForExtension(std::strrchr(fileName.c_str(), '.'));
        EXPECT_NE(nullptr, plugin) << fileName;
        if (!plugin) return -2;
        auto convert = reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "Convert")));
        // Rows that expect an empty message thereby prove that RunConversion clears the buffer.
        std::strcpy(message_, "stale text from before");
        return RunConversion(convert, sourceFolder.c_str(), destination_.Path().c_str(), fileName.c_str(), message_,
                             RecordProgress);
    }
    // "src:" or "dst:" and a file name.
    std::string Where(const std::string& file) const {
        // Both prefixes are four characters long: "dst:a.PDB" gives "a.PDB" in the destination
        // folder.
        const std::string name = file.substr(4);
        return (file.compare(0, 4, "src:") == 0 ? source_.Path() : destination_.Path()) + name;
    }

    testkit::TempFolder plugins_, source_, destination_;
    char message_[kPluginMessageSize];
};

struct ChainCase {
    const char* document;
    int result;
    std::string message;
    std::vector<std::string> present;
    std::vector<std::string> gone;
};

// Must stay above kChainCases, which reads it while being initialised: within one file such
// objects are set up in order of definition.
const std::string kLongName = std::string(250, 'n') + ".txt";

const ChainCase kChainCases[] = {
    {"a.txt", 0, "", {"src:a.txt", "dst:a.PDB"}, {}},
    {"r.doc", 0, "", {"src:r.doc", "dst:r.PDB"}, {"dst:r.txt"}},
    {"p.ppt", 0, "", {"src:p.ppt", "dst:p.PDB"}, {"src:p.doc", "dst:p.txt"}},
    {"x.xls", 1, "ERROR: unable to find a plugin to convert x.csv.", {"src:x.xls"}, {"dst:x.csv", "dst:x.PDB"}},
    {"e.empty", 1, "ERROR: unable to find a plugin to convert .", {"src:e.empty"}, {}},
    {"b.tobad", 3, "conversion failed: b.bad", {"src:b.tobad"}, {"dst:b.bad"}},
    {"n.tonoc", 1, "ERROR: unable to find a conversion function in the dll to convert n.noc.", {"dst:n.noc"}, {}},
    {"q.bad", 3, "conversion failed: q.bad", {"src:q.bad"}, {}},
    {"c.loop", 1, "ERROR: unable to convert c.loop: the plugins handed on more than 16 intermediate files.",
     {"src:c.loop"}, {"dst:c.loop"}},
    {"l.long", 1, ("ERROR: unable to convert " + kLongName + ": the path is too long.").substr(0, 255),
     {"src:l.long"}, {}},
    {"f.full", 1, "ERROR: unable to convert an intermediate file: its name does not fit the message buffer.",
     {"src:f.full"}, {}},
};

TEST_F(ConversionChainTest, ChainsEndAsTheirLastStepSays) {
    for (const ChainCase& c : kChainCases) {
        EXPECT_EQ(c.result, Run(source_.Path(), c.document)) << c.document;
        EXPECT_EQ(c.message, message_) << c.document;
        for (const std::string& file : c.present) EXPECT_TRUE(testkit::FileExists(Where(file))) << file;
        for (const std::string& file : c.gone) EXPECT_FALSE(testkit::FileExists(Where(file))) << file;
    }
}

TEST_F(ConversionChainTest, FailureTextFillingTheBufferIsEndedByTheHost) {
    // Behind the buffer: what a reader running past its end would take in.
    struct {
        char message[kPluginMessageSize];
        // Characters need no alignment, so this array follows message directly.
        char after[8] = "BEHIND";
    } guarded;
    testkit::WriteFileBytes(source_ / "m.fill", "document");
    auto convert = reinterpret_cast<ConvertFn>(
        reinterpret_cast<void*>(GetProcAddress(FindPluginForExtension(".fill"), "Convert")));
    EXPECT_EQ(5, RunConversion(convert, source_.Path().c_str(), destination_.Path().c_str(), "m.fill",
                               guarded.message, RecordProgress));
    // The comparison reads up to the first zero: without one inside message it would run on into
    // "BEHIND" and differ.
    EXPECT_EQ(std::string(255, 'x'), guarded.message);
}

TEST_F(ConversionChainTest, EveryStepGetsTheSameDestinationAndProgress) {
    EXPECT_EQ(0, Run(source_.Path(), "p.ppt"));
    // Only the text plug-in reports progress: it ran on the bare name the
    // chain plug-in gave, in the destination folder.
    EXPECT_EQ(std::vector<std::string>{"p.txt"}, g_progressTexts);
}

TEST_F(ConversionChainTest, TheDocumentItselfIsNeverDeleted) {
    // Converting in place, the cycle hands on the document's own name.
    EXPECT_EQ(1, Run(destination_.Path(), "c.loop"));
    // In the c.loop row of the table, with separate folders, this same destination path must be
    // gone; here it is the document and must stay.
    EXPECT_TRUE(testkit::FileExists(destination_ / "c.loop"));
}

}  // namespace
