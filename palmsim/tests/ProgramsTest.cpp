// The simulated HotSync Manager and the LSTNA window, as separate processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "DesktopSetup.h"
#include "HotSyncLog.h"
#include "PalmDesktopNames.h"
#include "SimControl.h"
#include "TempFolder.h"
#include "WindowDriver.h"

namespace {

using namespace palmsim;

// Runs the simulated programs as real processes and checks what they leave behind: exit codes,
// window answers, the trace, conduit.txt, the HotSync log and the handheld's databases. The
// fixture sets up a desktop with two users and the test conduit before each test. Tests that need
// only a result go through RunHotSync or RunProgram; tests that talk to a window use Start, wait
// for the window to appear, and then own the process handle.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Returns the process handle, which the caller must close, or null when the program could not be
// started. The program is still starting up at that point, so its window has to be waited for.
HANDLE Start(const std::string& arguments) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a non-const command line, so it gets a writable copy.
    std::string command = arguments;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Polls up to 200 times with 50 ms between tries, so a window that never appears costs about 10
// seconds and gives null.
HWND WaitForClass(const char* windowClass) {
    for (int i = 0; i < 200; ++i) {
        if (HWND window = FindWindowA(windowClass, nullptr)) return window;
        Sleep(50);
    }
    return nullptr;
}

class Programs : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup;
        setup.simFolder = sim_.Path();
        setup.rootFolder = root_.Path();
        // The id ends up in the registry value name: Bob's 7 makes "Install7".
        setup.users = {{"Ann Example", 1001, "ExampleA"}, {"Bob", 7, "Bob7"}};
        setup.installConduit = BinPath("testconduit.dll");
        setup.handheld.totalRam = 100000;
        std::string error;
        ASSERT_TRUE(SetUpDesktop(setup, error)) << error;
    }

    testkit::TempFolder sim_;
    testkit::TempFolder root_;
};

TEST_F(Programs, HotSyncOperationRunsTheInstallConduit) {
    // Marks files as waiting for Bob; the run must set this back to 0.
    ASSERT_TRUE(WriteRegistryDword(PALM_KEY_HOTSYNC, "Install7", 1));
    ASSERT_EQ(0, RunHotSync("Bob"));

    std::string folder = root_.Path() + "Bob7\\Install";
    std::vector<std::string> calls = ReadTrace(sim_.Path());
    std::string conduitCalls = testkit::ReadFileBytes(sim_ / "conduit.txt");
    // The whole file is compared, so the order of the calls counts too. The folder arrives without
    // a trailing backslash.
    EXPECT_EQ("GetConduitVersion\r\nGetConduitName 256\r\nGetConduitInfo 0\r\nGetConduitInfo 1\r\n"
              "GetConduitInfo 2\r\nOpenConduit type=0 folder=" + folder +
                  " com=yes progress=yes\r\n",
              conduitCalls);

    // The readers must accept the folder without its trailing backslash as well.
    std::string simWithoutBackslash = sim_.Path().substr(0, sim_.Path().size() - 1);
    std::vector<LogEntry> log = ReadHotSyncLog(simWithoutBackslash);
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("greeting written (0)", log[0].text);
    EXPECT_EQ(kLogActivityConduitDone, log[2].activity);

    std::vector<HandheldDatabase> dbs = ReadHandheld(simWithoutBackslash);
    ASSERT_EQ(1u, dbs.size());
    EXPECT_EQ("Test Conduit DB", dbs[0].name);
    ASSERT_EQ(1u, dbs[0].entries.size());
    EXPECT_EQ("hello " + folder, std::string(dbs[0].entries[0].data.begin(), dbs[0].entries[0].data.end()));
    // The conduit read the card after writing its record, so the logged figure must match what is
    // free now.
    EXPECT_EQ("Free RAM: " + std::to_string(FreeMemory(sim_.Path())) + ", Total RAM: 100000", log[1].text);
    EXPECT_EQ(0u, ReadRegistryDword(PALM_KEY_HOTSYNC, "Install7"));
    EXPECT_TRUE(Contains(calls, "pdcmn21 InitPdcmn5DLL"));
    EXPECT_TRUE(testkit::WaitForWindowGone(HOTSYNC_PROGRESS_TITLE, 2000));

    // The listing shows the same database.
    std::string listing = DescribeHandheld(sim_.Path(), false);
    EXPECT_NE(std::string::npos, listing.find("database \"Test Conduit DB\" type=DATA creator=LsTc")) << listing;

    // The conduit's own result comes back; a second run finds the name taken.
    EXPECT_EQ(0x400B, RunHotSync("Ann Example"));
    // Type 6 returns before the conduit touches the handheld, hence 0 although the name is still
    // taken. The lower-case name must find the same user.
    EXPECT_EQ(0, RunHotSync("ann example", 6));
    EXPECT_NE(std::string::npos, testkit::ReadFileBytes(sim_ / "conduit.txt").find("type=6 folder=" + root_.Path() +
                                                                                    "ExampleA\\Install com=yes"));
}

TEST_F(Programs, ConfigureHandsThePreferenceRecordBothWays) {
    ASSERT_EQ(0u, RunProgram("\"" + BinPath("hotsyncsim.exe") + "\" configure 3 2"));
    EXPECT_EQ("ConfigureConduit type=3 scope=2\r\n", testkit::ReadFileBytes(sim_ / "conduit.txt"));
    // The conduit overwrites 3 and 2 with 6 and 1, so these values prove that the manager reads
    // the record after the call.
    EXPECT_TRUE(Contains(ReadTrace(sim_.Path()), "hotsyncsim ConfigureConduit -> 0 type=6 scope=1"));
}

TEST_F(Programs, HotSyncRunRefusesWhatItCannotRun) {
    EXPECT_EQ(kRunBadArguments, RunHotSync("Nobody"));
    // Bob exists, so this run gets past the user lookup and fails on loading the module.
    ASSERT_TRUE(WriteRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE, "missing-conduit.dll"));
    EXPECT_EQ(kRunNoConduit, RunHotSync("Bob"));
}

TEST_F(Programs, HotSyncManagerAnswersTheQuitRequest) {
    struct Case {
        const char* arguments;
        LRESULT answer;
        bool quits;
    } cases[] = {{"", 1, true}, {" 0", 0, false}};
    for (const Case& c : cases) {
        HANDLE process = Start("\"" + BinPath("hotsyncsim.exe") + "\"" + c.arguments);
        ASSERT_NE(nullptr, process);
        HWND window = WaitForClass(HOTSYNC_WINDOW_CLASS);
        ASSERT_NE(nullptr, window);
        // SendMessageA returns only once the window procedure has answered, so the trace line is
        // written by then.
        EXPECT_EQ(c.answer, SendMessageA(window, HOTSYNC_MSG_QUIT, 1, 0)) << c.arguments;
        // For a manager that should quit, 5000 ms is an upper limit; one that refuses is watched
        // for a full second to show that it stays.
        bool ended = WaitForSingleObject(process, c.quits ? 5000 : 1000) == WAIT_OBJECT_0;
        EXPECT_EQ(c.quits, ended) << c.arguments;
        if (!ended) TerminateProcess(process, 0);
        // TerminateProcess does not wait for the end, so this does.
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    EXPECT_TRUE(Contains(ReadTrace(sim_.Path()), "hotsyncsim quit-request 1 0 -> 1"));
}

TEST_F(Programs, LstnaWindowRecordsTheCancelCommand) {
    HANDLE process = Start("\"" + BinPath("palmsim.exe") + "\" lstna");
    ASSERT_NE(nullptr, process);
    HWND window = testkit::WaitForWindow("LSTNA");
    ASSERT_NE(nullptr, window);
    // The first 2 is IDCANCEL, which closes the window and so ends the process; the second is only
    // there to be recorded.
    SendMessageA(window, WM_COMMAND, 2, 2);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 5000));
    CloseHandle(process);
    EXPECT_TRUE(Contains(ReadTrace(sim_.Path()), "lstna WM_COMMAND 2 2"));
}

}  // namespace
