/*
 * Checks how the installed plugin folder is derived from the InstallRoot value, and that
 * LoadPlugins falls back on it when it is given no folder. Each test declares an InstallRootValue
 * first, then writes or removes the value, and then calls the host. Output buffers start as
 * "untouched", so a refused call can be seen to have left them alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginHost.h"
#include "TempFolder.h"
#include "TestPlugins.h"
#include "WindowDriver.h"

namespace {

using hosttest::InstallRootValue;

TEST(InstalledPluginDirTest, IsLspluginsUnderInstallRoot) {
    InstallRootValue restore;
    const struct {
        std::string value;
        bool terminated;
        const char* expected;
    } cases[] = {
        {"C:\\Lodestow", true, "C:\\Lodestow\\lsplugins"},
        {"C:\\Lodestow\\", true, "C:\\Lodestow\\lsplugins"},
        {"C:\\Unterminated", false, "C:\\Unterminated\\lsplugins"},
        {"", true, "\\lsplugins"},
    };
    // A root with or without a closing backslash gives one separator before lsplugins, and an
    // empty root still gives a path.
    for (const auto& c : cases) {
        InstallRootValue::Write(c.value, c.terminated);
        char out[kPluginPathSize] = "untouched";
        EXPECT_EQ(out, GetInstalledPluginDir(out)) << c.value;
        EXPECT_STREQ(c.expected, out) << c.value;
    }
}

TEST(InstalledPluginDirTest, WithoutInstallRootThereIsNone) {
    InstallRootValue restore;
    InstallRootValue::Remove();
    char out[kPluginPathSize] = "untouched";
    EXPECT_EQ(nullptr, GetInstalledPluginDir(out));
    EXPECT_STREQ("untouched", out);
}

TEST(InstalledPluginDirTest, ARootTooLongForAPathIsRefused) {
    InstallRootValue restore;
    testkit::WindowAnswerer boxes("Lodestow Plugin Error", "OK", testkit::WindowAnswerer::ThisProcess());
    for (size_t length : {250u, 258u, 300u}) {
        // The prefix takes three characters, so the root has exactly the given length. At 250 it
        // would fit by itself, but the ten characters of \lsplugins bring it to 260, over the 259
        // that MAX_PATH leaves for text.
        InstallRootValue::Write("C:\\" + std::string(length - 3, 'r'));
        char out[kPluginPathSize] = "untouched";
        EXPECT_EQ(nullptr, GetInstalledPluginDir(out)) << length;
        EXPECT_STREQ("untouched", out) << length;
    }
    // One box is expected for each of the three lengths, and the size check below rules out a
    // fourth.
    ASSERT_TRUE(boxes.WaitFor(3));
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(3u, texts.size()) << ::testing::PrintToString(texts);
    EXPECT_EQ("ERROR: path too long: InstallRoot", texts[2]);
}

TEST(InstalledPluginDirTest, LoadingWithoutAFolderUsesInstallRoot) {
    InstallRootValue restore;
    testkit::TempFolder root;
    CreateDirectoryA((root / "lsplugins").c_str(), nullptr);
    hosttest::CopyTestPlugin(root / "lsplugins\\", "test_text.dll");
    InstallRootValue::Write(root.Path());

    LoadPlugins(nullptr, false);
    ASSERT_EQ(1u, GetPluginList()->size());
    char path[MAX_PATH];
    // The path is read before UnloadPlugins, as the module handle means nothing afterwards.
    GetModuleFileNameA(GetPluginList()->front(), path, sizeof path);
    UnloadPlugins();
    EXPECT_STREQ((root / "lsplugins\\test_text.dll").c_str(), path);
}

}  // namespace
