#include "InstallCore.h"
#include "Users.h"
#include "TempFolder.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With no user table (no users in Palm Desktop, or a caller with index -1)
// there is no install folder: nothing is queued or asked, and each refusal
// says why.
TEST(InstallCore, FileForNoUserIsRefusedWithAMessage) {
    FreeUsers();
    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    testkit::WindowAnswerer questions("Lodestow Question", "Yes", testkit::WindowAnswerer::ThisProcess());
    for (const char* path : {"C:\\nowhere\\app.prc", "C:\\nowhere\\letter.tdoc", "C:\\nowhere\\photo.xyz"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(1, QueueFileForUser(path, -1));
        EXPECT_EQ(1, QueueFileForUser(path, 0));
    }
    EXPECT_EQ(1, TranslateNow(-1, nullptr, "letter", ".tdoc", "C:", "\\nowhere\\"));
    EXPECT_EQ(1, DeferTranslation(-1, "letter", "C:\\nowhere\\letter.tdoc"));
    EXPECT_EQ(std::vector<std::string>(8, "Please select a user before adding files."), errors.Texts());
    EXPECT_EQ(0u, questions.Count());
}

// Without a plug-in folder (the program's own folder could not be named)
// a plug-in has nowhere to go; joined to an empty folder it would land in
// the root of the drive.
TEST(InstallCore, PluginWithoutAPluginFolderIsRefused) {
    FreeUsers();
    ASSERT_STREQ("", PluginInstallFolder());
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / "NoFolderPlugin.dll", "plug-in");
    testkit::WindowAnswerer boxes("Lodestow", "OK", testkit::WindowAnswerer::ThisProcess());
    QueueFileForUser((folder / "NoFolderPlugin.dll").c_str(), -1);
    const bool atRoot = testkit::FileExists("\\NoFolderPlugin.dll");
    DeleteFileA("\\NoFolderPlugin.dll");
    EXPECT_FALSE(atRoot);
    EXPECT_EQ((std::vector<std::string>{"Lodestow is unable to install plugin NoFolderPlugin.dll! (" +
                                        std::to_string(ERROR_PATH_NOT_FOUND) + ")"}),
              boxes.Texts());
}

}  // namespace
