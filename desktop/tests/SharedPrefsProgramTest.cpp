// Lodestow.exe and gannet.dll under the simulated HotSync Manager both write
// the user's "LS.prf": the window the translation mode, the conduit the
// handheld's memory figures. Neither may put back what the other wrote, nor
// lose its own save to the other's.
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConduitEntry.h"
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
constexpr int kUserCombo = 1003;
constexpr int kModeCombo = 1025;
constexpr int kDeferEntry = 1;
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

        process_ = Start("");
        window_ = testkit::WaitForWindow("Lodestow");
        ASSERT_NE(nullptr, window_);
        ASSERT_EQ("1024 / 2048", testkit::WindowText(GetDlgItem(window_, kMemoryText)));
    }
    void TearDown() override {
        if (!held_.empty()) {
            DeleteFileA((held_ + ".hold").c_str());
        }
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
    // long after it began: a deferred document holds the operation there
    // until the test lets it go.
    void StartHotSync() {
        held_ = Document("held.twait");
        ASSERT_TRUE(WriteFileBytes(held_ + ".hold", ""));
        ShellLinkInfo link{};
        std::strcpy(link.path, held_.c_str());
        ASSERT_TRUE(SUCCEEDED(CreateShortcut(Installed(kAda, "held.lnk").c_str(), &link)));
        hotSync_ = std::thread([this] { hotSyncResult_ = palmsim::RunHotSync(kAda.name); });
        ASSERT_TRUE(WaitUntil([&] { return FileExists(held_ + ".started"); }, 20000));
    }
    // The operation ends whole: the held document's database is installed
    // and the conduit's result says so.
    void LetHotSyncEnd() {
        DeleteFileA((held_ + ".hold").c_str());
        hotSync_.join();
        ASSERT_TRUE(hotSyncResult_.has_value()) << "the HotSync operation did not end";
        std::string log;
        for (const palmsim::LogEntry& entry : palmsim::ReadHotSyncLog(sim_.Path())) log += entry.text + "\n";
        EXPECT_EQ(0, *hotSyncResult_) << log;
        const std::vector<palmsim::HandheldDatabase> handheld = palmsim::ReadHandheld(sim_.Path());
        EXPECT_TRUE(std::any_of(handheld.begin(), handheld.end(),
                                [](const palmsim::HandheldDatabase& database) { return database.name == "held"; }))
            << palmsim::DescribeHandheld(sim_.Path(), false);
    }

    HWND OpenPreferences() {
        PostMessageA(window_, WM_SYSCOMMAND, 64, 0);
        return testkit::WaitForWindow("Lodestow Preferences");
    }
    void ChooseImmediate(HWND prefs) { ChooseMode(prefs, kImmediateEntry); }
    void ChooseMode(HWND prefs, int entry) {
        testkit::PickComboEntry(prefs, kModeCombo, entry);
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

// Another program holds the file past the wait as the user picks a mode:
// the window says so in one box, and saves the mode once the next HotSync
// operation is over, beside the figures the conduit recorded meanwhile.
TEST_F(SharedPrefs, ModeChosenWhileTheFileIsHeldIsToldAndSavedAfterTheNextHotSync) {
    HANDLE held =
        CreateFileA((UserFolder() + "\\LS.prf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    testkit::WindowAnswerer told("Lodestow", "OK");
    HWND prefs = OpenPreferences();
    ASSERT_NE(nullptr, prefs);
    ChooseImmediate(prefs);
    const bool answered = told.WaitFor(1, 20000);
    CloseHandle(held);
    ASSERT_TRUE(answered);
    EXPECT_NE(std::string::npos, told.Texts()[0].find("LS.prf: the file is in use by another program."))
        << told.Texts()[0];
    std::unique_ptr<CLSPrefs> stored(LoadPrefs(UserFolder().c_str()));
    EXPECT_EQ(TranslationMode::Defer, stored->GetMode());

    StartHotSync();
    // The window sees the operation, so that it sees its end.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(window_); }));
    LetHotSyncEnd();
    ExpectImmediateWithTheNewFigures();
    EXPECT_EQ(1u, told.Count());
}

// How often each program saves in the test below, at the least; each goes
// on until the other has saved as often, so that they save at the same time.
constexpr int kSavesEach = 200;

// Both programs save the file a few hundred times at once. The conduit runs
// in this process through its export, as HotSync Manager calls it, one
// operation after another, each finding other memory figures; the window,
// in Lodestow.exe, saves Ada's mode each time she is chosen in its user
// list, and after each new mode chosen in its preferences dialog. A third
// reader loads the file throughout: no load of it may give the initial
// object, and neither program may lose a save or put back an old value.
TEST_F(SharedPrefs, SavingAtTheSameMomentLosesNothing) {
    // A copy of its own, without plug-ins beside it: with nothing to
    // convert, every other operation would load them for nothing.
    testkit::TempFolder conduitFolder;
    ASSERT_TRUE(CopyFileA(palmsim::BinPath("gannet.dll").c_str(), (conduitFolder / "gannet.dll").c_str(), FALSE));
    HMODULE gannet = LoadLibraryA((conduitFolder / "gannet.dll").c_str());
    ASSERT_NE(nullptr, gannet);
    auto openConduit = reinterpret_cast<OpenConduitFn>(GetProcAddress(gannet, "OpenConduit"));
    ASSERT_NE(nullptr, openConduit);
    HotSyncRunRecord run{};
    std::string installFolder = Installed(kAda, "");
    installFolder.pop_back();
    std::strcpy(run.installFolder, installFolder.c_str());
    const std::string settingsFile = sim_ / palmsim::kSettingsFileName;
    palmsim::HandheldSettings settings = palmsim::ReadHandheldSettings(sim_.Path());
    const uint32_t firstTotal = settings.totalRam;

    std::atomic<bool> conduitDone{false}, windowDone{false}, bothDone{false};
    auto goOn = [](int count, const std::atomic<bool>& otherDone) { return count < kSavesEach || !otherDone; };

    // The conduit: after each operation the file holds the figures it
    // found, whatever the window saved meanwhile.
    int operations = 0;
    uint32_t lastTotal = 0;
    std::string conduitFault;
    std::thread conduit([&] {
        CoInitialize(nullptr);
        for (; goOn(operations, windowDone) && conduitFault.empty(); ++operations) {
            settings.totalRam = firstTotal + 1024u * static_cast<uint32_t>(operations);
            if (!palmsim::SaveSettings(settingsFile, settings)) conduitFault = "handheld settings not written";
            if (int32_t result = openConduit(nullptr, &run); result != 0) {
                conduitFault = "OpenConduit gave " + std::to_string(result);
            }
            PrefsFileState state;
            std::unique_ptr<CLSPrefs> saved(LoadPrefs(UserFolder().c_str(), state));
            if (state != PrefsFileState::kRead || saved->GetTotalMemory(0) != settings.totalRam) {
                conduitFault = "operation " + std::to_string(operations) + ": total " +
                               std::to_string(saved->GetTotalMemory(0)) + " in the file";
            }
            lastTotal = settings.totalRam;
            if (operations + 1 == kSavesEach) conduitDone = true;
        }
        conduitDone = true;
        CoUninitialize();
    });

    // The reader: every load reads the file whole, never the initial object.
    int loads = 0;
    std::string readerFault;
    std::thread reader([&] {
        for (; !bothDone && readerFault.empty(); ++loads) {
            PrefsFileState state;
            std::unique_ptr<CLSPrefs> loaded(LoadPrefs(UserFolder().c_str(), state));
            if (state != PrefsFileState::kRead || loaded->GetMode() == TranslationMode::Ask ||
                loaded->GetTotalMemory(0) == 0) {
                readerFault = "load " + std::to_string(loads) + ": state " + std::to_string(static_cast<int>(state)) +
                              ", mode " + std::to_string(static_cast<int>(loaded->GetMode()));
            }
        }
    });

    // Whatever way the window's part ends, the others end and are waited for.
    struct Ending {
        std::function<void()> end;
        ~Ending() { end(); }
    } ending{[&] {
        windowDone = true;
        conduit.join();
        bothDone = true;
        reader.join();
        FreeLibrary(gannet);
    }};

    // The window: Ada chosen again in the user list, fifty times in a row,
    // each time saving her mode and loading the file afresh; then another
    // mode chosen in the preferences dialog. The dialog is asked for after
    // the fifty, so it opens once the window has handled them all.
    HWND users = GetDlgItem(window_, kUserCombo);
    constexpr int kSavesPerRound = 50;
    TranslationMode chosen = TranslationMode::Defer;
    int saves = 0;
    while (goOn(saves, conduitDone) && !HasFailure()) {
        for (int i = 0; i < kSavesPerRound; ++i) {
            PostMessageA(window_, WM_COMMAND, MAKEWPARAM(kUserCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(users));
        }
        HWND prefs = OpenPreferences();
        if (!prefs) {
            ADD_FAILURE() << "no preferences dialog after " << saves << " saves";
            break;
        }
        // It shows the mode the window loaded with the last of the fifty.
        const std::string shown = testkit::WindowText(GetDlgItem(prefs, kModeCombo));
        EXPECT_EQ(chosen == TranslationMode::Defer ? "Defer" : "Immediate", shown) << "after " << saves << " saves";
        chosen = chosen == TranslationMode::Defer ? TranslationMode::Immediate : TranslationMode::Defer;
        ChooseMode(prefs, chosen == TranslationMode::Defer ? kDeferEntry : kImmediateEntry);
        saves += kSavesPerRound + 1;
        EXPECT_TRUE(WaitUntil([&] {
            std::unique_ptr<CLSPrefs> saved(LoadPrefs(UserFolder().c_str()));
            return saved->GetMode() == chosen;
        })) << "after " << saves << " saves";
        if (saves >= kSavesEach) windowDone = true;
    }
    ending.end();
    ending.end = [] {};

    EXPECT_EQ("", conduitFault);
    EXPECT_EQ("", readerFault);
    EXPECT_GE(operations, kSavesEach);
    EXPECT_GE(saves, kSavesEach);
    std::unique_ptr<CLSPrefs> saved(LoadPrefs(UserFolder().c_str()));
    EXPECT_EQ(chosen, saved->GetMode());
    EXPECT_EQ(lastTotal, saved->GetTotalMemory(0));
    EXPECT_EQ(lastTotal, saved->GetFreeMemory(0));  // nothing on the handheld
    for (const std::string& name : testkit::NamesIn(UserFolder() + "\\")) {
        EXPECT_TRUE(name == "LS.prf" || name.rfind("LS.prf", 0) != 0) << name << " left behind";
    }
    RecordProperty("conduit_operations", operations);
    RecordProperty("window_saves", saves);
    RecordProperty("reader_loads", loads);
}

}  // namespace
}  // namespace lodestow_program
