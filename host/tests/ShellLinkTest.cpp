#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FileUtils.h"
#include <shlobj.h>
#include "ShellLink.h"
#include "TempFolder.h"

namespace {

TEST(ShellLinkTest, IsShortcutLooksForTheExtensionAnywhere) {
    const struct {
        std::string name;
        bool expected;
    } cases[] = {
        {"Document.LNK", true},
        {"C:\\q\\report.lnk", true},
        {"report.lnk.txt", true},
        {"report.txt", false},
        {"lnk", false},
        {"", false},
        {std::string(255, 'a') + ".lnk", true},
        {std::string(256, 'a') + ".lnk", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, IsShortcut(c.name.c_str())) << c.name;
}

class ShellLinkFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char longRoot[MAX_PATH];
        GetLongPathNameA(folder_.Path().c_str(), longRoot, sizeof longRoot);
        target_ = std::string(longRoot) + "A Long Document Name.text";
        link_ = folder_ / "A Long Document Name.lnk";
        testkit::WriteFileBytes(target_, "document");
        info_ = {};
        std::strcpy(info_.path, target_.c_str());
        std::strcpy(info_.description, "queued for conversion");
        std::strcpy(info_.iconPath, target_.c_str());
        info_.hotkey = 0x0641;
        info_.iconIndex = 3;
    }

    testkit::TempFolder folder_;
    std::string target_, link_;
    ShellLinkInfo info_;
};

TEST_F(ShellLinkFileTest, ALinkWrittenReadsBack) {
    ASSERT_EQ(S_OK, CreateShortcut(link_.c_str(), &info_));
    ShellLinkInfo read;
    std::memset(&read, 'x', sizeof read);
    ASSERT_TRUE(SUCCEEDED(ResolveShortcut(link_.c_str(), &read)));
    // The target is asked for in its 8.3 form, which Wine's shell does not
    // give; callers expand it either way.
    char expanded[kPathBufferSize];
    EXPECT_EQ(target_, GetLongPath(read.path, expanded));
    EXPECT_STREQ("queued for conversion", read.description);
    EXPECT_STREQ(target_.c_str(), read.iconPath);
    EXPECT_EQ(0x0641, read.hotkey);
    EXPECT_EQ(3, read.iconIndex);

    EXPECT_TRUE(SUCCEEDED(ResolveShortcut(link_.c_str(), nullptr)));
}

TEST(ShellLinkTest, TheDesktopBuildLetsTheShellAskForAMissingTarget) {
    EXPECT_EQ(static_cast<DWORD>(SLR_ANY_MATCH), ShortcutResolveFlags());
}

TEST_F(ShellLinkFileTest, ALinkToADeletedDocumentDoesNotResolve) {
    ASSERT_EQ(S_OK, CreateShortcut(link_.c_str(), &info_));
    ASSERT_TRUE(DeleteFileA(target_.c_str()));
    ShellLinkInfo untouched = info_;
    EXPECT_TRUE(FAILED(ResolveShortcut(link_.c_str(), &untouched)));
    EXPECT_EQ(0, std::memcmp(&untouched, &info_, sizeof info_));
}

TEST_F(ShellLinkFileTest, FailuresAreResults) {
    EXPECT_EQ(E_FAIL, CreateShortcut(link_.c_str(), nullptr));
    EXPECT_FALSE(testkit::FileExists(link_));
    EXPECT_TRUE(FAILED(ResolveShortcut((folder_ / "missing.lnk").c_str(), nullptr)));
    testkit::WriteFileBytes(link_, "not a link");
    EXPECT_TRUE(FAILED(ResolveShortcut(link_.c_str(), nullptr)));
    EXPECT_TRUE(FAILED(CreateShortcut(("C:\\" + std::string(300, 'l') + ".lnk").c_str(), &info_)));
}

}  // namespace
