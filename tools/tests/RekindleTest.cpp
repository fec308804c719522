// rekindle with its waits divided, against the simulated HotSync Manager.
#include "RekindleFixture.h"

#include <algorithm>

#include "PalmDesktopNames.h"
#include "Screenshot.h"
#include "WindowDriver.h"

namespace {

using tooltest::RunTool;
using tooltest::ScopedEnvironment;

constexpr char kQuestionTitle[] = "Start HotSync Manager?";
constexpr char kQuestionText[] = "HotSync Manager is not currently running.  Would you like to start it now?";
constexpr char kWaitTitle[] = "Restarting HotSync Manager...";

class Rekindle : public tooltest::RekindleTest {
protected:
    // 10 s and 20 s become 100 ms and 200 ms.
    ScopedEnvironment divisor_{"LODESTOW_RESTART_WAIT_DIVISOR", "100"};
};

TEST_F(Rekindle, RestartsAManagerThatAgreesToQuit) {
    HANDLE old = StartManager(1);
    testkit::WindowAnswerer question(kQuestionTitle, "No");
    std::optional<tooltest::ToolRun> run = RunTool("rekindle.exe");
    ASSERT_TRUE(run);
    EXPECT_EQ(0u, run->exitCode);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(old, 0)) << "the old manager is gone";
    EXPECT_EQ(1, Count("hotsyncsim quit-request 1 0 -> 1"));
    EXPECT_EQ(2, Count("hotsyncsim started")) << "one new start, none after it";
    EXPECT_TRUE(IsWindow(FindWindowA(HOTSYNC_WINDOW_CLASS, nullptr)));
    EXPECT_EQ(0u, question.Count());
}

// A manager still there after a failed restart is not started a second
// time, and the user is not told that it is not running.
TEST_F(Rekindle, LeavesARunningManagerItCouldNotRestart) {
    struct Case {
        const char* name;
        int answer;
        bool pathFault;
        long quitRequests;
    } cases[] = {
        {"quit refused", 0, false, 1},
        {"no program path", 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        StartManager(c.answer);
        if (c.pathFault) {
            ASSERT_TRUE(palmsim::ScriptFault({"GetHotSyncPath", 2, 1}, sim_.Path()));
        }
        testkit::WindowAnswerer question(kQuestionTitle, "Yes");
        std::optional<tooltest::ToolRun> run = RunTool("rekindle.exe");
        ASSERT_TRUE(run);
        EXPECT_EQ(0u, run->exitCode);
        EXPECT_EQ(c.quitRequests, Count("hotsyncsim quit-request 1 0 -> " + std::to_string(c.answer)));
        EXPECT_EQ(1, Count("hotsyncsim started"));
        EXPECT_EQ(0u, question.Count());
        TearDown();
    }
}

TEST_F(Rekindle, OffersToStartAManagerThatIsNotRunning) {
    struct Case {
        const char* name;
        const char* answer;
        bool pathFault;
        long started;
    } cases[] = {
        {"yes", "Yes", false, 1},
        {"no", "No", false, 0},
        {"yes, but no program path", "Yes", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.pathFault) {
            ASSERT_TRUE(palmsim::ScriptFault({"GetHotSyncPath", 2, 1}, sim_.Path()));
        }
        testkit::WindowAnswerer question(kQuestionTitle, c.answer);
        std::optional<tooltest::ToolRun> run = RunTool("rekindle.exe");
        ASSERT_TRUE(run);
        EXPECT_EQ(0u, run->exitCode);
        ASSERT_EQ(1u, question.Count());
        EXPECT_EQ(kQuestionText, question.Texts().at(0));
        EXPECT_EQ(0, Count("hotsyncsim quit-request 1 0 -> 1"));
        // The new manager may still be on its way up.
        for (int i = 0; i < 200 && Count("hotsyncsim started") < c.started; ++i) Sleep(25);
        EXPECT_EQ(c.started, Count("hotsyncsim started"));
        EXPECT_EQ(c.pathFault ? 1 : 0, Count("condmgr GetHotSyncPath -> 2 (scripted)"));
        TearDown();
    }
}

// Started anew, HotSync Manager never shows its window: rekindle starts it
// three more times and then gives up.
TEST_F(Rekindle, GivesUpOnAManagerThatNeverComesUp) {
    StartManager(1);
    ASSERT_TRUE(palmsim::ScriptFault({"ShowManagerWindow", 0, 10}, sim_.Path()));
    std::optional<tooltest::ToolRun> run = RunTool("rekindle.exe");
    ASSERT_TRUE(run);
    EXPECT_EQ(0u, run->exitCode);
    EXPECT_EQ(1, Count("hotsyncsim quit-request 1 0 -> 1"));
    for (int i = 0; i < 200 && Count("hotsyncsim started without a window (scripted)") < 4; ++i) Sleep(25);
    EXPECT_EQ(4, Count("hotsyncsim started without a window (scripted)")) << Trace();
    EXPECT_EQ(4, Count("condmgr GetHotSyncPath -> 0"));
    EXPECT_EQ(4, palmsim::EndHotSyncManagers());
}

// The new manager's window is there but it reads no messages for 15 s:
// rekindle stops waiting for it after its bound (60 s, here 10 s).
TEST_F(Rekindle, WaitsABoundedTimeForTheNewManagerToBeReady) {
    StartManager(1);
    ASSERT_TRUE(palmsim::ScriptFault({"ManagerReadyDelay", 15000, 1}, sim_.Path()));
    std::optional<tooltest::ToolRun> run = RunTool("rekindle.exe");
    ASSERT_TRUE(run);
    EXPECT_GE(run->elapsedMs, 10000u);
    EXPECT_EQ(1, Count("hotsyncsim ready after 15000 ms (scripted)")) << Trace();
    EXPECT_EQ(2, Count("hotsyncsim started")) << "the slow manager's window counts as running";
    // Gone before the manager is ready: rekindle stopped at its own bound.
    // Timed against the manager rather than the clock, as a busy machine
    // stretches the starts and quits around the wait. A window that is not
    // there answers no more than a busy one does.
    HWND manager = FindWindowA(HOTSYNC_WINDOW_CLASS, nullptr);
    ASSERT_NE(nullptr, manager) << "no manager window";
    DWORD_PTR ignored = 0;
    const LRESULT answered = SendMessageTimeoutA(manager, WM_NULL, 0, 0, SMTO_NORMAL, 50, &ignored);
    const DWORD error = GetLastError();
    EXPECT_EQ(0, answered) << "the manager is ready";
    EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), error) << "no answer, but not for want of time";
    // Ready at last, it can be ended like the others.
    SendMessageTimeoutA(manager, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &ignored);
}

class RekindleWindows : public tooltest::RekindleTest {
protected:
    // Slow enough to look at the wait window: 1 s and 2 s.
    ScopedEnvironment divisor_{"LODESTOW_RESTART_WAIT_DIVISOR", "10"};
};

// The wait window paints and answers while rekindle waits.
TEST_F(RekindleWindows, WaitWindowAnswersWhileItWaits) {
    StartManager(1);
    HANDLE rekindle = tooltest::StartTool("rekindle.exe");
    ASSERT_NE(nullptr, rekindle);
    HWND wait = testkit::WaitForWindow(kWaitTitle);
    ASSERT_NE(nullptr, wait);
    EXPECT_EQ("Please wait one moment while HotSync Manager is restarted...", testkit::StaticTexts(wait));
    EXPECT_EQ(0, GetWindowLongA(wait, GWL_STYLE) & WS_SYSMENU);
    testkit::SaveScreenshot(wait, "rekindle-restarting");
    // Asked again and again for as long as it is there, the window answers
    // each time well within the one-second wait it stands through; a wait
    // that did not pump messages would hold an answer to its end.
    int answered = 0;
    DWORD slowest = 0;
    while (IsWindow(wait)) {
        const DWORD asked = GetTickCount();
        DWORD_PTR answer = 0;
        const bool answerCame = SendMessageTimeoutA(wait, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer) != 0;
        if (answerCame || IsWindow(wait)) {  // no answer from a window just closed tells nothing
            answered += answerCame;
            slowest = std::max(slowest, GetTickCount() - asked);
        }
        Sleep(50);
    }
    EXPECT_GE(answered, 5);
    EXPECT_LT(slowest, 700u);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rekindle, 30000));
    CloseHandle(rekindle);
    EXPECT_EQ(2, Count("hotsyncsim started"));
}

TEST_F(RekindleWindows, QuestionWindow) {
    HANDLE rekindle = tooltest::StartTool("rekindle.exe");
    ASSERT_NE(nullptr, rekindle);
    HWND question = testkit::WaitForWindow(kQuestionTitle);
    ASSERT_NE(nullptr, question);
    EXPECT_EQ(kQuestionText, testkit::StaticTexts(question));
    testkit::SaveScreenshot(question, "rekindle-start-question");
    EXPECT_TRUE(testkit::PressButton(question, "No"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rekindle, 10000));
    CloseHandle(rekindle);
    EXPECT_EQ(0, Count("hotsyncsim started"));
}

}  // namespace
