#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TempFolder.h"
#include "TestPlugins.h"
#include "WindowDriver.h"

namespace {

const char kKey[] = "Software\\Lodestow";

// Sets or removes "InstallRoot" for one test and puts back what was there.
class InstallRootValue {
public:
    InstallRootValue() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
        char value[1024];
        DWORD size = sizeof value;
        if (RegQueryValueExA(key, "InstallRoot", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS)
            saved_ = std::string(value, size);
        RegCloseKey(key);
    }
    ~InstallRootValue() {
        if (saved_) Write(*saved_, false);
        else Remove();
    }
    static void Write(const std::string& bytes, bool terminated = true) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                                 nullptr));
        RegSetValueExA(key, "InstallRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.c_str()),
                       static_cast<DWORD>(bytes.size() + (terminated ? 1 : 0)));
        RegCloseKey(key);
    }
    static void Remove() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
        RegDeleteValueA(key, "InstallRoot");
        RegCloseKey(key);
    }

private:
    std::optional<std::string> saved_;
};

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
        InstallRootValue::Write("C:\\" + std::string(length - 3, 'r'));
        char out[kPluginPathSize] = "untouched";
        EXPECT_EQ(nullptr, GetInstalledPluginDir(out)) << length;
        EXPECT_STREQ("untouched", out) << length;
    }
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
    GetModuleFileNameA(GetPluginList()->front(), path, sizeof path);
    UnloadPlugins();
    EXPECT_STREQ((root / "lsplugins\\test_text.dll").c_str(), path);
}

}  // namespace
