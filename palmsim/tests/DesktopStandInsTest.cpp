// The Palm Desktop side of the stand-ins, bound by ordinal through our import
// libraries: users from the set-up, the HotSync log, the calls that are only
// recorded.
#include <windows.h>

#include <gtest/gtest.h>

#include "ConduitManager.h"
#include "DesktopSetup.h"
#include "HotSyncApi.h"
#include "HotSyncLog.h"
#include "PalmDesktopCommon.h"
#include "PalmDesktopNames.h"
#include "SimControl.h"
#include "TempFolder.h"
#include "UserData.h"

namespace {

using namespace palmsim;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup;
        setup.simFolder = sim_.Path();
        setup.rootFolder = root_.Path();
        // The order matters to the tests: index 1 must be bob, whose id is 7.
        setup.users = {{"Ann Example", 1001, "ExampleA"}, {"bob", 7, "Bob7"}};
        setup.backupConduit = "DuskwaterNG.dll";
        std::string error;
        // A fatal failure here keeps the test body from running, so the tests can rely on the
        // settings being written.
        ASSERT_TRUE(SetUpDesktop(setup, error)) << error;
    }

    testkit::TempFolder sim_;
    testkit::TempFolder root_;
};

TEST_F(Desktop, UserDataGivesTheUsersOfTheSetUp) {
    char buffer[260];
    int16_t length = sizeof(buffer);
    UserDataGetRootFolder(buffer, &length);
    EXPECT_EQ(root_.Path(), buffer);
    ASSERT_EQ(2, UserDataGetUserCount());

    uint32_t id = 0;
    ASSERT_EQ(0, UserDataGetUserId(1, &id));
    EXPECT_EQ(7u, id);
    // The length goes in as the buffer size and comes back as the text's length, so it has to be
    // set again before each call. Here it still holds the length of the root folder's path.
    length = 255;
    ASSERT_EQ(0, UserDataGetUserName(id, buffer, &length));
    EXPECT_STREQ("bob", buffer);
    length = sizeof(buffer);
    ASSERT_EQ(0, UserDataGetUserSubfolder(1001, buffer, &length));
    EXPECT_STREQ("ExampleA", buffer);
    EXPECT_TRUE(testkit::FileExists(root_ / "ExampleA\\Install"));

    // Out of range and too small: refused or cut, never overrun.
    EXPECT_NE(0, UserDataGetUserId(2, &id));
    // Room for four bytes takes three characters and the NUL, so the name is cut to "Ann" and the
    // result is not 0.
    length = 4;
    EXPECT_NE(0, UserDataGetUserName(1001, buffer, &length));
    EXPECT_STREQ("Ann", buffer);
    length = sizeof(buffer);
    // The buffer still holds "Ann" from the call before, so the empty text below shows that an
    // unknown id clears it.
    EXPECT_NE(0, UserDataGetUserName(12345, buffer, &length));
    EXPECT_STREQ("", buffer);
}

TEST_F(Desktop, SetUpWritesPalmDesktopSettings) {
    EXPECT_EQ("inscn20.dll", ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE));
    EXPECT_EQ("Install", ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_DIRECTORY));
    EXPECT_EQ("InstApp.exe", ReadRegistryString(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE));
    EXPECT_EQ("DuskwaterNG.dll", ReadRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT));
    // The user was set up as "bob", so finding "BOB" shows that the lookup ignores case.
    EXPECT_EQ(root_ / "Bob7\\Install\\", InstallFolderOf(*FindSimUser("BOB")));

    // The command-line set-up does the same.
    // A backslash before a closing quote would escape it.
    std::string sim = sim_.Path().substr(0, sim_.Path().size() - 1);
    std::string root = root_.Path().substr(0, root_.Path().size() - 1);
    std::string command = "\"" + BinPath("palmsim.exe") + "\" setup \"" + sim + "\" \"" + root +
                          "\" --user \"Cy D\" 3 CyD --install-dir Queue --conduit C:\\x\\gannet.dll --ram 4096 "
                          "--os 4.1";
    ASSERT_EQ(0u, RunProgram(command));
    // The second set-up replaces the two users of SetUp; it does not add to them.
    ASSERT_EQ(1u, ReadSimUsers().size());
    EXPECT_EQ("Cy D", ReadSimUsers()[0].name);
    EXPECT_EQ("C:\\x\\gannet.dll", ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE));
    // The command names no backup conduit, so the value that SetUp wrote must be gone, not left
    // over.
    EXPECT_FALSE(ReadRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT));
    EXPECT_TRUE(testkit::FileExists(root_ / "CyD\\Queue"));
    EXPECT_EQ(4096u, ReadHandheldSettings(sim_.Path()).totalRam);
    EXPECT_EQ(4, ReadHandheldSettings(sim_.Path()).osMajor);
    // Without a root folder the command is incomplete, and the tool ends with exit code 2.
    EXPECT_EQ(2u, RunProgram("\"" + BinPath("palmsim.exe") + "\" setup \"" + sim + "\""));
}

TEST_F(Desktop, LogKeepsEachEntryWithItsActivity) {
    LogAddPlainEntry("\t- Installed A.PDB", kLogActivityText, 0);
    // The format's %ld needs a long, hence the cast. 0x400B is 16395 in decimal, as the text below
    // expects.
    LogAddFormattedEntry(kLogActivityError, 0, "ERROR: Unable to create file on handheld: %s (%ld)", "Memo",
                         static_cast<long>(0x400B));
    LogAddPlainEntry("two\nlines", kLogActivityConduitDone, 0);
    std::vector<LogEntry> log = ReadHotSyncLog(sim_.Path());
    // The third text holds a line break but still counts as one entry, because the break is stored
    // as a backslash and an n.
    ASSERT_EQ(3u, log.size());
    // An entry logged as plain text reads back with activity -1, while the other two give the
    // numbers of their activities.
    EXPECT_EQ(-1, log[0].activity);
    EXPECT_EQ("\t- Installed A.PDB", log[0].text);
    EXPECT_EQ(22, log[1].activity);
    EXPECT_EQ("ERROR: Unable to create file on handheld: Memo (16395)", log[1].text);
    EXPECT_EQ(20, log[2].activity);
    EXPECT_EQ("two\\nlines", log[2].text);
}

TEST_F(Desktop, RecordedCallsAndTheHotSyncPath) {
    HotSyncControl(kHotSyncRestart, 0);
    InitPdcmn5DLL();
    char path[1024];
    int size = sizeof(path);
    ASSERT_EQ(0, ConduitManagerGetHotSyncPath(path, &size));
    EXPECT_EQ(BinPath("hotsyncsim.exe"), path);
    // Five bytes cannot hold the full path of the program, so the call must report a failure.
    size = 5;
    EXPECT_NE(0, ConduitManagerGetHotSyncPath(path, &size));

    std::vector<std::string> trace = ReadTrace(sim_.Path());
    // The whole line has to match: the library's name, the call's name and then its arguments,
    // with kHotSyncRestart written as 2.
    auto has = [&](const std::string& line) { return std::find(trace.begin(), trace.end(), line) != trace.end(); };
    EXPECT_TRUE(has("hsapi HotSyncControl 2 0"));
    EXPECT_TRUE(has("pdcmn21 InitPdcmn5DLL"));
}

}  // namespace
