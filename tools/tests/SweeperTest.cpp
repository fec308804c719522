// sweeper on a simulated Palm Desktop: the registry it leaves, the LSTNA
// window it cancels, and its exit code.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "DesktopSetup.h"
#include "PalmDesktopNames.h"
#include "SimControl.h"
#include "TempFolder.h"
#include "ToolRun.h"
#include "WindowDriver.h"

namespace {

using tooltest::RunTool;

// The type counts as well as the bytes, so a value rewritten as REG_EXPAND_SZ, or with its closing
// NUL missing, does not pass for the same one.
struct RawValue {
    DWORD type = 0;
    std::string bytes;  // as stored, NUL included
    bool operator==(const RawValue&) const = default;
};

// A missing key, a missing value and data longer than the 1024-byte buffer all come back as
// nothing. The key is closed before the result is looked at, so both ways out release it.
std::optional<RawValue> ReadRaw(const char* keyPath, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    char data[1024];
    DWORD size = sizeof data;
    RawValue value;
    LONG result = RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    value.bytes.assign(data, size);
    return value;
}

// Everything sweeper may touch.
struct RegistryState {
    std::optional<RawValue> tool, conduit, directory;
    bool operator==(const RegistryState&) const = default;
};

RegistryState ReadState() {
    return {ReadRaw(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE), ReadRaw(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE),
            ReadRaw(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_DIRECTORY)};
}

// The length 12 takes in the literal's own NUL after its 11 characters, as a REG_SZ is stored.
// Built without the length, the string would have 11 bytes and differ from a value stored with its
// NUL.
const RawValue kPalmTool{REG_SZ, std::string("InstApp.exe", 12)};
const RawValue kPalmConduit{REG_SZ, std::string("inscn20.dll", 12)};

// The volatile option counts just when the key is created; a key that exists is opened as it is.
// So a caller deletes the old key first.
bool MakeVolatileKey(const char* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

class Sweeper : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA(palmsim::kSimFolderVariable, sim_.Path().c_str());
        palmsim::DesktopSetup setup;
        setup.simFolder = sim_.Path();
        setup.rootFolder = root_.Path();
        setup.users = {{"Ada", 1, "Ada"}};
        std::string error;
        ASSERT_TRUE(palmsim::SetUpDesktop(setup, error)) << error;
    }
    void TearDown() override {
        // Takes the subkeys with it, which a plain RegDeleteKey refuses. The results are not
        // looked at, since a test may have left no such key.
        SHDeleteKeyA(HKEY_CURRENT_USER, PALM_KEY_DESKTOP);
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
        SetEnvironmentVariableA(palmsim::kSimFolderVariable, nullptr);
    }

    // Lodestow.exe started from a folder with gannet.dll, as through its
    // SendTo shortcut: its repair points both values at itself.
    void RunLodestowRepair() {
        for (const char* name : {"Lodestow.exe", "userdata.dll", "hsapi.dll"}) {
            ASSERT_TRUE(CopyFileA(palmsim::BinPath(name).c_str(), (program_ / name).c_str(), FALSE)) << name;
        }
        ASSERT_TRUE(testkit::WriteFileBytes(program_ / "gannet.dll", "conduit"));
        testkit::WindowAnswerer boxes("Auto-Repair", "OK");
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // With no application name given, CreateProcess takes the program from the front of the
        // command line; the quotes keep a path with spaces in one piece.
        std::string command = "\"" + (program_ / "Lodestow.exe") + "\" /q";
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   program_.Path().c_str(), &startup, &process));
        CloseHandle(process.hThread);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 60000));
        CloseHandle(process.hProcess);
        ASSERT_EQ(2u, boxes.Count());
        std::string folder = program_.Path();
        ASSERT_EQ(folder + "gannet.dll", palmsim::ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE));
        ASSERT_EQ(folder + "Lodestow.exe", palmsim::ReadRegistryString(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE));
    }

    testkit::TempFolder sim_;
    testkit::TempFolder root_;
    testkit::TempFolder program_;
};

TEST_F(Sweeper, GivesPalmDesktopItsOwnModulesBack) {
    enum class Before { KeysAbsent, LodestowRepaired, PalmModules };
    struct Case {
        const char* name;
        Before before;
        std::optional<RawValue> directory;
    } cases[] = {
        {"keys absent: created with the one value", Before::KeysAbsent, std::nullopt},
        {"after Lodestow's repair, Directory kept", Before::LodestowRepaired, RawValue{REG_SZ, std::string("Install", 8)}},
        {"already Palm Desktop's", Before::PalmModules, RawValue{REG_SZ, std::string("Install", 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has run SetUp once, for the whole test; each case needs the desktop put
        // back after the one before. PalmModules has no branch below because this is its starting
        // state.
        SetUp();
        if (c.before == Before::KeysAbsent) {
            ASSERT_EQ(ERROR_SUCCESS, SHDeleteKeyA(HKEY_CURRENT_USER, PALM_KEY_DESKTOP));
        } else if (c.before == Before::LodestowRepaired) {
            // An ASSERT in a helper returns from the helper alone; this wrapper ends the test as
            // well.
            ASSERT_NO_FATAL_FAILURE(RunLodestowRepair());
        }

        std::optional<tooltest::ToolRun> first = RunTool("sweeper.exe");
        ASSERT_TRUE(first);
        EXPECT_EQ(0u, first->exitCode);
        EXPECT_FALSE(first->showedWindow);
        RegistryState state = ReadState();
        EXPECT_EQ(kPalmTool, state.tool);
        EXPECT_EQ(kPalmConduit, state.conduit);
        // For the first case this expects no Directory value: sweeper may not add one when it
        // creates the key.
        EXPECT_EQ(c.directory, state.directory);

        // A second run changes nothing.
        std::optional<tooltest::ToolRun> second = RunTool("sweeper.exe");
        ASSERT_TRUE(second);
        EXPECT_EQ(0u, second->exitCode);
        EXPECT_EQ(state, ReadState());
    }
}

// A key that cannot be made (a non-volatile key under a volatile one) is
// reported by the exit code; the other value is written all the same.
TEST_F(Sweeper, ExitsWithOneWhenAValueCannotBeWritten) {
    // The conduit's key lies below both volatile keys, the tool's key below the second alone, so
    // the first case still gets the tool's value.
    struct Case {
        const char* name;
        const char* volatileKey;
        bool toolWritten;
    } cases[] = {
        {"conduit key", PALM_KEY_HOTSYNC, true},
        {"both keys", PALM_KEY_DESKTOP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ERROR_SUCCESS, SHDeleteKeyA(HKEY_CURRENT_USER, PALM_KEY_DESKTOP));
        // The keys above it stay non-volatile.
        std::string above = c.volatileKey;
        // Drops the last part of the path: Software\A\B becomes Software\A. Writing a value there
        // creates that key first, leaving the last one for MakeVolatileKey.
        above.resize(above.rfind('\\'));
        ASSERT_TRUE(palmsim::WriteRegistryString(above.c_str(), "Kept", "yes"));
        ASSERT_TRUE(MakeVolatileKey(c.volatileKey));
        std::optional<tooltest::ToolRun> run = RunTool("sweeper.exe");
        ASSERT_TRUE(run);
        EXPECT_EQ(1u, run->exitCode);
        EXPECT_FALSE(run->showedWindow);
        EXPECT_FALSE(ReadRaw(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE));
        // An absent value is unequal to kPalmTool, so one comparison serves both cases: true needs
        // the exact type and bytes, false is met when nothing was written.
        EXPECT_EQ(c.toolWritten, ReadRaw(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE) == kPalmTool);
    }
}

TEST_F(Sweeper, SendsCancelToTheLstnaWindowOnce) {
    HANDLE lstna = tooltest::StartTool("palmsim.exe", "lstna");
    ASSERT_NE(nullptr, lstna);
    ASSERT_NE(nullptr, testkit::WaitForWindow("LSTNA"));
    std::optional<tooltest::ToolRun> run = RunTool("sweeper.exe");
    ASSERT_TRUE(run);
    EXPECT_EQ(0u, run->exitCode);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lstna, 10000));
    CloseHandle(lstna);
    // Read after the window's process has ended, so its lines are all written. The count of 1
    // fails for a missing cancel as well as for a repeated one.
    std::vector<std::string> trace = palmsim::ReadTrace(sim_.Path());
    EXPECT_EQ(1, std::count(trace.begin(), trace.end(), "lstna WM_COMMAND 2 2"));
}

// A window titled "LSTNA" whose thread answers nothing: sweeper gives up
// after its time-out instead of waiting for ever.
TEST_F(Sweeper, AHungLstnaWindowDoesNotHoldItUp) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> window{nullptr};
    // The window is made inside the thread because a window's messages are handled by the thread
    // that created it, and this one waits on the event without fetching any. DestroyWindow, too,
    // works from that same thread only.
    std::thread hung([&] {
        HWND created = CreateWindowA("STATIC", "LSTNA", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                     nullptr, nullptr);
        window = created;
        WaitForSingleObject(release, 60000);
        DestroyWindow(created);
    });
    while (!window) Sleep(10);

    std::optional<tooltest::ToolRun> run = RunTool("sweeper.exe");
    // Released and joined before the first ASSERT that could return: a std::thread destroyed while
    // still joinable ends the whole program.
    SetEvent(release);
    hung.join();
    CloseHandle(release);
    ASSERT_TRUE(run);
    EXPECT_EQ(0u, run->exitCode);
    EXPECT_LT(run->elapsedMs, 20000u);
    EXPECT_EQ(kPalmTool, ReadRaw(PALM_KEY_INSTALL_TOOL, PALM_VALUE_MODULE));
}

}  // namespace
