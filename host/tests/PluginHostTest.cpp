/*
 * Loads small test DLLs from temporary folders and checks how the host lists them, chooses one for
 * an extension, asks for its details and unloads it. The host keeps one plugin list for the
 * process, which LoadPlugins replaces and UnloadPlugins drops, so a test has to unload before its
 * folder goes. PluginHostTest does this in TearDown and also fails on any error box that appeared.
 * Tests that expect a box stand outside that fixture with a WindowAnswerer of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TempFolder.h"
#include "TestPlugins.h"
#include "WindowDriver.h"

namespace {

using hosttest::CopyTestPlugin;

const char kErrorTitle[] = "Lodestow Plugin Error";

// A loaded module reports its full path, so there is a backslash to cut at, and the file name
// starts right behind it.
std::string ModuleName(HMODULE module) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    return std::strrchr(path, '\\') + 1;
}

// No list and an empty list both give an empty vector here, so tests that care about the
// difference look at GetPluginList directly.
std::vector<std::string> LoadedNames() {
    std::vector<std::string> names;
    if (const PluginList* list = GetPluginList())
        for (HMODULE plugin : *list) names.push_back(ModuleName(plugin));
    return names;
}

int LS_PLUGIN_CALL IgnoreProgress(int, int, const char*) { return 0; }

class PluginHostTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Windows does not delete a DLL while it is loaded, so the plugins are released here,
        // before plugins_ is destroyed with the fixture.
        UnloadPlugins();
        EXPECT_EQ(0u, unexpectedBoxes_.Count()) << (unexpectedBoxes_.Count() ? unexpectedBoxes_.Texts()[0] : "");
    }
    testkit::TempFolder plugins_;

private:
    // Set up with the fixture, before the test body runs, so that a surprising box is answered and
    // counted instead of holding up the run.
    testkit::WindowAnswerer unexpectedBoxes_{kErrorTitle, "OK", testkit::WindowAnswerer::ThisProcess()};
};

TEST_F(PluginHostTest, NothingIsFoundBeforeLoading) {
    // Drops any list that an earlier test in the same process may have left.
    UnloadPlugins();
    EXPECT_EQ(nullptr, GetPluginList());
    EXPECT_EQ(nullptr, FindPluginForExtension(".txt"));
    UnloadPlugins();  // harmless without a list
}

TEST_F(PluginHostTest, TheFirstListedOfTwoEqualPluginsConverts) {
    // Two copies of one DLL accept the same extension, so nothing but their order can decide
    // between them.
    CopyTestPlugin(plugins_.Path(), "test_text.dll", "one.dll");
    CopyTestPlugin(plugins_.Path(), "test_text.dll", "two.dll");
    // The order of a folder listing is up to the file system, so it is asked for instead of being
    // assumed to be alphabetical.
    const std::string first = hosttest::FirstListedDll(plugins_.Path());

    LoadPlugins(plugins_.Path().c_str(), false);
    ASSERT_EQ(2u, LoadedNames().size());
    EXPECT_EQ(first, LoadedNames()[0]);
    HMODULE chosen = FindPluginForExtension(".TXT");
    ASSERT_EQ(GetPluginList()->front(), chosen);

    testkit::TempFolder source, destination;
    testkit::WriteFileBytes(source / "doc.txt", "text");
    char message[kPluginMessageSize];
    auto convert = reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(GetProcAddress(chosen, "Convert")));
    EXPECT_EQ(0, RunConversion(convert, source.Path().c_str(), destination.Path().c_str(), "doc.txt", message,
                               IgnoreProgress));
    // The converted file holds the name of the DLL that wrote it, which proves that the code of
    // the chosen copy ran and not that of its twin.
    EXPECT_EQ(first, testkit::ReadFileBytes(destination / "doc.PDB"));
}

TEST_F(PluginHostTest, AFolderWithoutTrailingBackslashLoadsTheSame) {
    CopyTestPlugin(plugins_.Path(), "test_text.dll");
    CopyTestPlugin(plugins_.Path(), "test_fail.dll");
    LoadPlugins(plugins_.Path().c_str(), false);
    // The names are copied out now because the next LoadPlugins replaces the list.
    const std::vector<std::string> withBackslash = LoadedNames();
    std::string folder = plugins_.Path();
    folder.pop_back();
    LoadPlugins(folder.c_str(), false);
    EXPECT_EQ(2u, withBackslash.size());
    EXPECT_EQ(withBackslash, LoadedNames());
}

TEST_F(PluginHostTest, EmptyOrMissingFoldersLoadNothingQuietly) {
    LoadPlugins(plugins_.Path().c_str(), false);
    // After a load there is a list even when nothing was found; null means that nothing has been
    // loaded.
    ASSERT_NE(nullptr, GetPluginList());
    EXPECT_TRUE(GetPluginList()->empty());
    LoadPlugins((plugins_ / "missing").c_str(), false);
    ASSERT_NE(nullptr, GetPluginList());
    EXPECT_TRUE(GetPluginList()->empty());
}

TEST(PluginHostLoadFailureTest, AFileThatDoesNotLoadIsReportedAndLoadingGoesOn) {
    testkit::TempFolder plugins;
    // The broken file and a good one lie side by side, to show that the failure of one does not
    // keep the other out.
    hosttest::WriteBrokenPlugin(plugins.Path(), "x.dll");
    CopyTestPlugin(plugins.Path(), "test_text.dll");
    testkit::WindowAnswerer boxes(kErrorTitle, "OK", testkit::WindowAnswerer::ThisProcess());
    LoadPlugins(plugins.Path().c_str(), true);
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ("WARNING:  error loading plugin x.dll (" + std::to_string(ERROR_BAD_EXE_FORMAT) + ")",
              boxes.Texts()[0]);
    EXPECT_EQ(std::vector<std::string>{"test_text.dll"}, LoadedNames());
    // No fixture unloads here, so it is done before the temporary folder is destroyed at the end
    // of the test.
    UnloadPlugins();
}

TEST(PluginHostLoadFailureTest, PluginErrorBoxShowsTheText) {
    testkit::WindowAnswerer boxes(kErrorTitle, "OK", testkit::WindowAnswerer::ThisProcess());
    PluginErrorBox("something went wrong");
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ("something went wrong", boxes.Texts()[0]);
}

class LoadedTestPlugins : public PluginHostTest {
protected:
    void SetUp() override {
        for (const char* plugin : {"test_text.dll", "test_fail.dll", "test_noconvert.dll", "test_nocanconvert.dll",
                                   "test_liststr.dll"})
            CopyTestPlugin(plugins_.Path(), plugin);
        LoadPlugins(plugins_.Path().c_str(), false);
        // A fatal failure in SetUp makes the test body be skipped, so the bodies can rely on all
        // five plugins being there.
        ASSERT_EQ(5u, GetPluginList()->size());
    }
    // Finds a plugin by file name, as its place in the list depends on the folder listing. The
    // handle is valid until the next load or unload.
    HMODULE Plugin(const std::string& name) const {
        for (HMODULE plugin : *GetPluginList())
            if (ModuleName(plugin) == name) return plugin;
        return nullptr;
    }
};

TEST_F(LoadedTestPlugins, FindChoosesByCanConvertAndSkipsPluginsWithoutIt) {
    EXPECT_EQ(Plugin("test_text.dll"), FindPluginForExtension(".Txt"));
    EXPECT_EQ(Plugin("test_fail.dll"), FindPluginForExtension(".BAD"));
    EXPECT_EQ(Plugin("test_noconvert.dll"), FindPluginForExtension(".noc"));
    // The extension must come with its dot, and an empty one matches none of these plugins.
    EXPECT_EQ(nullptr, FindPluginForExtension("txt"));
    EXPECT_EQ(nullptr, FindPluginForExtension(""));
}

TEST_F(LoadedTestPlugins, NameAndVersionComeFromThePluginOrNotAtAll) {
    char name[kPluginNameSize] = "untouched";
    char version[kPluginVersionSize] = "untouched";
    EXPECT_STREQ("Text Test Plugin", QueryPluginName(Plugin("test_text.dll"), name));
    EXPECT_STREQ("1.00", QueryPluginVersion(Plugin("test_text.dll"), version));
    EXPECT_STREQ("No CanConvert", QueryPluginName(Plugin("test_nocanconvert.dll"), name));

    char untouchedName[kPluginNameSize] = "untouched";
    char untouchedVersion[kPluginVersionSize] = "untouched";
    // A plugin that gives no name or version yields null and leaves the buffer as it was, so the
    // caller must check the result before using the text.
    EXPECT_EQ(nullptr, QueryPluginName(Plugin("test_noconvert.dll"), untouchedName));
    EXPECT_EQ(nullptr, QueryPluginVersion(Plugin("test_noconvert.dll"), untouchedVersion));
    EXPECT_STREQ("untouched", untouchedName);
    EXPECT_STREQ("untouched", untouchedVersion);
}

// Takes over the list and deletes it, so each result may be passed in once. A null list reads as
// having no elements.
std::vector<std::string> Elements(StringArray* list) {
    std::vector<std::string> elements;
    if (!list) return elements;
    for (int i = 0; i < list->GetSize(); ++i) elements.push_back(list->GetAt(i));
    delete list;  // through the virtual destructor, into the allocator that made it
    return elements;
}

TEST_F(LoadedTestPlugins, ConversionsComeFromTheStringFirstThenTheArray) {
    EXPECT_EQ((std::vector<std::string>{".a", ".b", ".c"}),
              Elements(QueryPluginConversions(Plugin("test_liststr.dll"))));
    EXPECT_EQ(std::vector<std::string>{".txt"}, Elements(QueryPluginConversions(Plugin("test_text.dll"))));
    // A plugin without conversions gives null rather than an empty list.
    EXPECT_EQ(nullptr, QueryPluginConversions(Plugin("test_fail.dll")));
}

TEST_F(LoadedTestPlugins, ConfigureRunsThePluginsEntryOrSaysNotConfigurable) {
    HMODULE fail = Plugin("test_fail.dll");
    auto count = reinterpret_cast<int(LS_PLUGIN_CALL*)()>(reinterpret_cast<void*>(GetProcAddress(fail, "ConfigureCount")));
    ASSERT_NE(nullptr, count);
    // The result reads the other way round from what one might expect: false means that the
    // plugin's own entry ran, which its counter confirms, and true means that it cannot be
    // configured.
    EXPECT_FALSE(ConfigurePlugin(fail));
    EXPECT_EQ(1, count());
    EXPECT_TRUE(ConfigurePlugin(Plugin("test_text.dll")));
}

TEST_F(LoadedTestPlugins, ReloadingReplacesTheList) {
    // The DLL must be out of the process before its file can be deleted. The reload then finds
    // four of the five.
    UnloadPlugins();
    EXPECT_EQ(nullptr, GetPluginList());
    ASSERT_TRUE(DeleteFileA((plugins_ / "test_liststr.dll").c_str()));
    LoadPlugins(plugins_.Path().c_str(), false);
    EXPECT_EQ(4u, GetPluginList()->size());
}

TEST(DefaultPluginDirTest, IsLspluginsBesideTheModuleAndIsCreated) {
    testkit::TempFolder folder;
    CopyTestPlugin(folder.Path(), "test_text.dll");
    // Loaded directly and not through the host, just to have a module handle whose file lies in
    // the temporary folder.
    HMODULE plugin = LoadLibraryA((folder / "test_text.dll").c_str());
    ASSERT_NE(nullptr, plugin);
    char out[kPluginPathSize];
    EXPECT_EQ(out, GetDefaultPluginDir(out, plugin));
    // The answer is already in the buffer, and the DLL must be let go before its folder can be
    // removed.
    FreeLibrary(plugin);
    EXPECT_EQ(folder / "lsplugins\\", out);
    EXPECT_TRUE(testkit::FileExists(out));

    // Without a module the folder is placed beside the running program.
    EXPECT_EQ(out, GetDefaultPluginDir(out, nullptr));
    EXPECT_EQ(hosttest::ProgramFolder() + "lsplugins\\", out);
    EXPECT_TRUE(testkit::FileExists(out));
}

}  // namespace
