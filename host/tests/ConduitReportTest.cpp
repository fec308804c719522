/*
 * Checks what the plugin host and the shortcut code do in the conduit build, where messages go to
 * a log instead of the screen. The fixture fills a folder with two plugins that load and one
 * broken DLL; its tests load that folder or raise an error, then compare the recorded entries. The
 * log is shared by the whole program, so a test that compares it starts from an emptied one. The
 * remaining tests cover paths that are too long or unreadable, and shortcuts.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "HostLog.h"
#include "PluginHost.h"
#include "RecordingHostLog.h"
#include "ShellLink.h"
#include "TempFolder.h"
#include "TestPlugins.h"

namespace {

// Looks anywhere in the log, so a test need not rely on the order in which the plugins are found.
bool Logged(const RecordedLogEntry& entry) {
    const auto& log = RecordedLog();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

class ConduitReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::CopyTestPlugin(plugins_.Path(), "test_text.dll");
        hosttest::CopyTestPlugin(plugins_.Path(), "test_nocanconvert.dll");
        hosttest::WriteBrokenPlugin(plugins_.Path(), "x.dll");
        folder_ = plugins_.Path();
        folder_.pop_back();
        RecordedLog().clear();
    }
    // Runs before plugins_ is destroyed: Windows will not delete a DLL that is still loaded, so
    // the folder could not be removed.
    void TearDown() override { UnloadPlugins(); }

    testkit::TempFolder plugins_;
    std::string folder_;  // without its trailing backslash
    // ERROR_BAD_EXE_FORMAT is 193, so the entry ends in "(193)".
    const RecordedLogEntry loadFailure_{
        false, kLogActivityError, "WARNING:  error loading plugin x.dll (" + std::to_string(ERROR_BAD_EXE_FORMAT) + ")"};
};

TEST_F(ConduitReportTest, VerboseLoadingLogsTheFolderAndEveryPlugin) {
    LoadPlugins(folder_.c_str(), true);
    // One entry for the folder, two for the plugins that load and one for x.dll.
    EXPECT_EQ(4u, RecordedLog().size());
    EXPECT_EQ((RecordedLogEntry{true, kLogActivityText, "Plugin Path: " + folder_}), RecordedLog().front());
    EXPECT_TRUE(Logged({false, kLogActivityText, "Lodestow:  loaded plugin test_text.dll."}));
    EXPECT_TRUE(Logged({false, kLogActivityText, "Lodestow:  loaded plugin test_nocanconvert.dll."}));
    EXPECT_TRUE(Logged(loadFailure_));
}

TEST_F(ConduitReportTest, QuietLoadingLogsOnlyFailures) {
    LoadPlugins(folder_.c_str(), false);
    EXPECT_EQ(std::vector<RecordedLogEntry>{loadFailure_}, RecordedLog());
    EXPECT_EQ(2u, GetPluginList()->size());
}

TEST_F(ConduitReportTest, APluginWithoutCanConvertIsLoggedEachTimeItIsSkipped) {
    LoadPlugins(folder_.c_str(), false);
    // Drops the x.dll failure that loading just logged, so the comparison sees the search alone.
    RecordedLog().clear();
    EXPECT_EQ(nullptr, FindPluginForExtension(".none"));
    EXPECT_EQ((std::vector<RecordedLogEntry>{
                  {true, kLogActivityText, "ERROR: Unable to call CanConvert() for an installed plugin!"}}),
              RecordedLog());
}

TEST_F(ConduitReportTest, PluginErrorsGoToTheLog) {
    PluginErrorBox("a plug-in error");
    EXPECT_EQ((std::vector<RecordedLogEntry>{{false, kLogActivityError, "a plug-in error"}}), RecordedLog());
}

TEST(ConduitLoadTest, APluginPathTooLongIsRefusedNotCut) {
    testkit::TempFolder scratch;
    // A folder whose "*.dll" pattern still fits a path buffer, but not the
    // path of the plug-in in it.
    std::string folder = scratch.Path();
    // Brings the folder to 251 characters with its backslash: adding "*.dll" gives 256, adding
    // "plugin.dll" gives 261, more than MAX_PATH (260).
    folder += std::string(250 - folder.size(), 'd') + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The "\\?\" prefix lifts the MAX_PATH limit, for the copy here and for the delete at the end.
    const std::string wide = "\\\\?\\" + folder + "plugin.dll";
    ASSERT_TRUE(CopyFileA((hosttest::ProgramFolder() + "test_text.dll").c_str(), wide.c_str(), FALSE));
    RecordedLog().clear();
    LoadPlugins(folder.c_str(), false);
    EXPECT_TRUE(GetPluginList()->empty());
    EXPECT_EQ((std::vector<RecordedLogEntry>{{false, kLogActivityError,
                                              "WARNING:  error loading plugin plugin.dll (" +
                                                  std::to_string(ERROR_FILENAME_EXCED_RANGE) + ")"}}),
              RecordedLog());
    UnloadPlugins();
    DeleteFileA(wide.c_str());
}

TEST(ConduitLoadTest, AModulePathThatCannotBeReadIsNotCalledTooLong) {
    RecordedLog().clear();
    // Filled beforehand so that the empty string expected below proves the call cleared it.
    char out[kPluginPathSize] = "stale";
    // No module is loaded at this address.
    EXPECT_EQ(nullptr, GetDefaultPluginDir(out, reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10))));
    EXPECT_STREQ("", out);
    EXPECT_EQ((std::vector<RecordedLogEntry>{{false, kLogActivityError,
                                              "ERROR: unable to find the plugin folder (" +
                                                  std::to_string(ERROR_MOD_NOT_FOUND) + ")"}}),
              RecordedLog());
}

// A window of the shell's would block HotSync Manager's thread, so the
// conduit build resolves shortcuts without one; resolving still works.
TEST(ConduitShortcutTest, ResolvesWithoutEverShowingAWindow) {
    // With SLR_NO_UI the high word may carry a timeout for the shell, so only the low word is
    // compared.
    EXPECT_EQ(static_cast<DWORD>(SLR_NO_UI | SLR_ANY_MATCH), ShortcutResolveFlags() & 0xFFFF);

    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / "doc.txt", "x");
    ShellLinkInfo info{};
    std::strcpy(info.path, (folder / "doc.txt").c_str());
    ASSERT_EQ(S_OK, CreateShortcut((folder / "doc.lnk").c_str(), &info));
    EXPECT_TRUE(SUCCEEDED(ResolveShortcut((folder / "doc.lnk").c_str(), nullptr)));
    // The link file stays and only its target goes, so the second resolve has to fail on the
    // target.
    DeleteFileA((folder / "doc.txt").c_str());
    EXPECT_TRUE(FAILED(ResolveShortcut((folder / "doc.lnk").c_str(), nullptr)));
}

}  // namespace
