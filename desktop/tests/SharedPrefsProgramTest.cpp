// Lodestow.exe and gannet.dll under the simulated HotSync Manager both write
// the user's "LS.prf": the window the translation mode, the conduit the
// handheld's memory figures. Neither may put back what the other wrote.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "DialogDriver.h"
#include "LodestowProgramFixture.h"
#include "PrefsFile.h"
#include "ShellLink.h"
#include "SimControl.h"
#include "WindowChecks.h"
#include "WindowDriver.h"

namespace lodestow_program {
namespace {

constexpr int kMemoryText = 1037;
constexpr int kModeCombo = 1025;
constexpr int kImmediateEntry = 2;

std::string MemoryText(uint32_t free, uint32_t total) {
    return std::to_string(free >> 10) + " / " + std::to_string(total >> 10);
}

class SharedPrefs : public LodestowProgram {
protected:
    void SetUp() override {
        LodestowProgram::SetUp();
        ASSERT_TRUE(CopyFileA(palmsim::BinPath("gannet.dll").c_str(), (program_ / "gannet.dll").c_str(), FALSE));
        SetUpDesktop({kAda}, program_ / "gannet.dll");

        // Figures of an earlier HotSync operation, and the mode the window
        // starts with.
        CLSPrefs earlier;
        earlier.SetMode(TranslationMode::Defer);
        earlier.SetTotalMemory(0, 2u << 20);
        earlier.SetFreeMemory(0, 1u << 20);
        ASSERT_EQ(0, SavePrefs(&earlier, UserFolder().c_str()));

        // A deferred document whose conversion holds the HotSync operation
        // until the test lets it go.
        held_ = Document("held.twait");
        ASSERT_TRUE(WriteFileBytes(held_ + ".hold", ""));
        ShellLinkInfo link{};
        std::strcpy(link.path, held_.c_str());
        ASSERT_TRUE(SUCCEEDED(CreateShortcut(Installed(kAda, "held.lnk").c_str(), &link)));

        process_ = Start("");
        window_ = testkit::WaitForWindow("Lodestow");
        ASSERT_NE(nullptr, window_);
        ASSERT_EQ("1024 / 2048", testkit::WindowText(GetDlgItem(window_, kMemoryText)));
    }
    void TearDown() override {
        DeleteFileA((held_ + ".hold").c_str());
        if (hotSync_.joinable()) {
            hotSync_.join();
        }
        if (process_) {
            if (HWND prefs = FindWindowA(nullptr, "Lodestow Preferences")) {
                PostMessageA(prefs, WM_COMMAND, IDCANCEL, 0);
                testkit::WaitForWindowGone("Lodestow Preferences");
            }
            testkit::PressButton(window_, "Done");
            Finish(process_);
        }
        LodestowProgram::TearDown();
    }

    std::string UserFolder() const { return root_ / kAda.folder; }

    // Starts a HotSync operation and returns once the conduit is converting,
    // long after it began.
    void StartHotSync() {
        hotSync_ = std::thread([this] { hotSyncResult_ = palmsim::RunHotSync(kAda.name); });
        ASSERT_TRUE(WaitUntil([&] { return FileExists(held_ + ".started"); }, 20000));
    }
    void LetHotSyncEnd() {
        DeleteFileA((held_ + ".hold").c_str());
        hotSync_.join();
        EXPECT_TRUE(hotSyncResult_.has_value());
    }

    HWND OpenPreferences() {
        PostMessageA(window_, WM_SYSCOMMAND, 64, 0);
        return testkit::WaitForWindow("Lodestow Preferences");
    }
    void ChooseImmediate(HWND prefs) {
        testkit::PickComboEntry(prefs, kModeCombo, kImmediateEntry);
        EXPECT_TRUE(testkit::PressButton(prefs, "OK"));
        EXPECT_TRUE(testkit::WaitForWindowGone("Lodestow Preferences"));
    }

    // The file holds the window's new mode and the figures of the handheld
    // as the conduit found it at the end of its run.
    void ExpectImmediateWithTheNewFigures() {
        const uint32_t total = palmsim::ReadHandheldSettings(sim_.Path()).totalRam;
        const uint32_t free = palmsim::FreeMemory(sim_.Path());
        ASSERT_NE(2u << 20, total);
        std::unique_ptr<CLSPrefs> saved;
        EXPECT_TRUE(WaitUntil([&] {
            saved.reset(LoadPrefs(UserFolder().c_str()));
            return saved->GetMode() == TranslationMode::Immediate;
        }));
        EXPECT_EQ(TranslationMode::Immediate, saved->GetMode());
        EXPECT_EQ(total, saved->GetTotalMemory(0));
        EXPECT_EQ(free, saved->GetFreeMemory(0));
        // And the window shows what the conduit recorded.
        HWND memory = GetDlgItem(window_, kMemoryText);
        EXPECT_TRUE(WaitUntil([&] { return testkit::WindowText(memory) == MemoryText(free, total); }));
        EXPECT_EQ(MemoryText(free, total), testkit::WindowText(memory));
    }

    std::string held_;
    HANDLE process_ = nullptr;
    HWND window_ = nullptr;
    std::thread hotSync_;
    std::optional<int32_t> hotSyncResult_;
};

TEST_F(SharedPrefs, ModeChosenAfterAHotSyncKeepsTheFiguresItRecorded) {
    StartHotSync();
    // The window sees the operation and waits for its end.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));
    LetHotSyncEnd();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(window_) != FALSE; }));

    HWND prefs = OpenPreferences();
    ASSERT_NE(nullptr, prefs);
    ChooseImmediate(prefs);
    ExpectImmediateWithTheNewFigures();
}

TEST_F(SharedPrefs, ModeChosenDuringAHotSyncIsKeptByTheConduit) {
    HWND prefs = OpenPreferences();
    ASSERT_NE(nullptr, prefs);
    StartHotSync();
    ChooseImmediate(prefs);
    ASSERT_TRUE(WaitUntil([&] {
        std::unique_ptr<CLSPrefs> saved(LoadPrefs(UserFolder().c_str()));
        return saved->GetMode() == TranslationMode::Immediate;
    }));
    // Enabled as the dialog ended, the window is disabled again once it
    // sees the operation still running.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));
    LetHotSyncEnd();
    ExpectImmediateWithTheNewFigures();
}

}  // namespace
}  // namespace lodestow_program
