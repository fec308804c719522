/*
 * Checks loading and saving of the preferences file LS.prf, byte for byte where the format
 * matters, and how two programs share it. Loads and saves take a lock named after the folder and
 * wait a limited time for the lock or the file; the kPrefsWaitVariable environment variable
 * shortens that wait for tests that expect it to run out. A second thread plays the other program,
 * with a promise to tell when it has the lock. The saving tests also list the folder afterwards,
 * so that a leftover temporary file is noticed. The last tests separate causes that end in waiting
 * from those refused at once.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrefsFile.h"
#include "PrefsFileLock.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

// The length is given because the text has a null character in it. The literal is split before
// CLSPrefs because C is a hexadecimal digit and would be taken into the escape. The first 14 bytes
// and three zero numbers of four bytes make 26.
const std::string kNewObjectFile = std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs", 14) + std::string(12, '\0');

// LoadPrefs hands over an object that the caller must delete, which the pointer takes care of.
std::unique_ptr<CLSPrefs> Load(const std::string& folder) { return std::unique_ptr<CLSPrefs>(LoadPrefs(folder.c_str())); }

// What a load gives whenever the file could not be used, so a caller gets an object in every case
// and needs the state to learn why.
void ExpectInitial(const CLSPrefs& prefs) {
    EXPECT_EQ(TranslationMode::Ask, prefs.GetMode());
    EXPECT_EQ(0u, prefs.GetTotalMemory(0));
    EXPECT_EQ(0u, prefs.GetFreeMemory(0));
}

// Mode Defer, total memory 5, free memory 6.
const std::string kSavedFile("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x01\x00\x00\x00" "\x05\x00\x00\x00" "\x06\x00\x00\x00", 26);

// Loads the folder's file, which must read whole as kSavedFile.
void ExpectSavedFileLoads(const std::string& folder) {
    // Starts as a value that the check does not expect, so a call that forgets to set the state is
    // noticed.
    PrefsFileState state = PrefsFileState::kBusy;
    std::unique_ptr<CLSPrefs> prefs(LoadPrefs(folder.c_str(), state));
    EXPECT_EQ(PrefsFileState::kRead, state);
    EXPECT_EQ(TranslationMode::Defer, prefs->GetMode());
    EXPECT_EQ(5u, prefs->GetTotalMemory(0));
    EXPECT_EQ(6u, prefs->GetFreeMemory(0));
}

// Saves just the mode from a fresh object whose memory figures are zero. Those zeros must not
// reach the file, and a readable file must already be there, since kRead is expected.
void SaveImmediate(const std::string& folder) {
    CLSPrefs prefs;
    prefs.SetMode(TranslationMode::Immediate);
    PrefsFileState found = PrefsFileState::kBusy;
    EXPECT_EQ(PrefsSaveResult::kWritten,
              SaveOwnedPrefs(prefs, PrefsFields::kMode, UnreadablePrefs::kLeave, folder.c_str(), found));
    EXPECT_EQ(PrefsFileState::kRead, found);
}

PrefsFileState StateOf(const std::string& folder) {
    PrefsFileState state = PrefsFileState::kRead;
    // The loaded object is dropped at the end of this statement; only the state is wanted.
    std::unique_ptr<CLSPrefs>(LoadPrefs(folder.c_str(), state));
    return state;
}

// Long next to the time a load takes, short next to the shipped wait.
constexpr DWORD kMomentMs = 200;

// The lock held by another thread (the mutex lets its own holder in again)
// for as long as the object lives.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::string& folder) {
        // The folder is captured by value, so the thread does not depend on the argument staying
        // alive.
        holder_ = std::thread([this, folder] {
            PrefsFileLock lock(folder.c_str(), PrefsDeadline());
            taken_.set_value();
            release_.get_future().wait();
        });
        // The constructor returns only after the thread has made its lock object, so code after it
        // cannot get to the lock first.
        taken_.get_future().wait();
    }
    ~LockHeldElsewhere() {
        // A mutex must be released by the thread that owns it, so the destructor signals that
        // thread and waits for it to end. The lock is free once this has returned.
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> taken_;
    std::promise<void> release_;
    std::thread holder_;
};

TEST(PrefsFileTest, SavingANewObjectWritesTheTwentySixBytes) {
    testkit::TempFolder folder;
    CLSPrefs prefs;
    std::string withoutBackslash = folder.Path();
    withoutBackslash.pop_back();
    // The second round also saves over a file that exists already, and must leave the same bytes.
    for (const std::string& given : {folder.Path(), withoutBackslash}) {
        EXPECT_EQ(0, SavePrefs(&prefs, given.c_str()));
        EXPECT_EQ(kNewObjectFile, testkit::ReadFileBytes(folder / "LS.prf"));
        EXPECT_EQ(std::vector<std::string>{"LS.prf"}, testkit::NamesIn(folder.Path()));
    }
}

TEST(PrefsFileTest, ReadsTheFilesBothSchemasWrite) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / "LS.prf", std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs"
                                                           "\x02\x00\x00\x00\x00\x00\x80\x00\x00\x00\x10\x00", 26));
    auto current = Load(folder.Path());
    EXPECT_EQ(TranslationMode::Immediate, current->GetMode());
    // The numbers are stored with the low byte first: 00 00 80 00 is 0x00800000, which is 8 MB.
    EXPECT_EQ(8u << 20, current->GetTotalMemory(0));
    EXPECT_EQ(1u << 20, current->GetFreeMemory(0));

    // The older form ends after the mode, at 18 bytes, so the memory figures keep their initial
    // zeros.
    testkit::WriteFileBytes(folder / "LS.prf", std::string("\xFF\xFF\x00\x01\x08\x00" "CLSPrefs" "\x01\x00\x00\x00", 18));
    auto old = Load(folder.Path());
    EXPECT_EQ(TranslationMode::Defer, old->GetMode());
    EXPECT_EQ(0u, old->GetTotalMemory(0));
}

TEST(PrefsFileTest, SavedPreferencesLoadBack) {
    testkit::TempFolder folder;
    CLSPrefs prefs;
    prefs.SetMode(TranslationMode::Defer);
    prefs.SetTotalMemory(0, 16u << 20);
    // Not a round power of two: three of its four bytes are nonzero, so a byte lost or swapped
    // would show.
    prefs.SetFreeMemory(0, 3000000);
    ASSERT_EQ(0, SavePrefs(&prefs, folder.Path().c_str()));
    auto loaded = Load(folder.Path());
    EXPECT_EQ(TranslationMode::Defer, loaded->GetMode());
    EXPECT_EQ(16u << 20, loaded->GetTotalMemory(0));
    EXPECT_EQ(3000000u, loaded->GetFreeMemory(0));
}

TEST(PrefsFileTest, MissingOrForeignFilesLoadAsTheInitialObject) {
    testkit::TempFolder folder;
    ExpectInitial(*Load(folder.Path()));
    ExpectInitial(*Load(folder / "no such folder"));
    testkit::WriteFileBytes(folder / "LS.prf", "short");
    ExpectInitial(*Load(folder.Path()));
    // Has the right length and a class name as long as the real one. If the name were not
    // compared, the bytes of 1 behind it would load as nonzero memory figures.
    testkit::WriteFileBytes(folder / "LS.prf", std::string("\xFF\xFF\x01\x01\x08\x00" "COtherCl", 14) + std::string(12, '\1'));
    ExpectInitial(*Load(folder.Path()));
}

TEST(PrefsFileTest, LoadingTellsAReadFileFromAMissingAnUnreadableAndABusyOne) {
    testkit::TempFolder folder;
    testkit::ScopedEnvironment shortWait(kPrefsWaitVariable, "50");
    EXPECT_EQ(PrefsFileState::kMissing, StateOf(folder.Path()));
    EXPECT_EQ(PrefsFileState::kMissing, StateOf(folder / "no such folder"));
    testkit::WriteFileBytes(folder / "LS.prf", kNewObjectFile);
    EXPECT_EQ(PrefsFileState::kRead, StateOf(folder.Path()));
    HANDLE held = CreateFileA((folder / "LS.prf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(PrefsFileState::kBusy, StateOf(folder.Path()));
    // Closed before the lock is tried, so that each of the two causes of kBusy is seen by itself.
    CloseHandle(held);
    {
        LockHeldElsewhere lock(folder.Path());
        EXPECT_EQ(PrefsFileState::kBusy, StateOf(folder.Path()));
    }
    // One byte short of the full 26. Such a file is there and can be opened, yet does not decode,
    // which is a different answer from a busy or a missing one.
    testkit::WriteFileBytes(folder / "LS.prf", kNewObjectFile.substr(0, 25));
    EXPECT_EQ(PrefsFileState::kUnreadable, StateOf(folder.Path()));
}

// Held past the wait, by a program outside the lock or by one inside it.
TEST(PrefsFileTest, AFileBusyPastTheWaitIsNeitherReadNorReplaced) {
    testkit::ScopedEnvironment shortWait(kPrefsWaitVariable, "50");
    for (bool byTheLock : {false, true}) {
        SCOPED_TRACE(byTheLock ? "lock" : "file");
        testkit::TempFolder folder;
        testkit::WriteFileBytes(folder / "LS.prf", kSavedFile);
        // Optional, because the lock is wanted in one of the two rounds only and is taken as soon
        // as the object is made.
        std::optional<LockHeldElsewhere> lock;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (byTheLock) {
            lock.emplace(folder.Path());
        } else {
            held = CreateFileA((folder / "LS.prf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        }
        ExpectInitial(*Load(folder.Path()));
        CLSPrefs prefs;
        prefs.SetMode(TranslationMode::Immediate);
        EXPECT_EQ(1, SavePrefs(&prefs, folder.Path().c_str()));
        PrefsFileState found = PrefsFileState::kRead;
        // Even with kReplace a busy file is left alone: that rule is for a file that was read and
        // made no sense, not for one that could not be reached.
        EXPECT_EQ(PrefsSaveResult::kBusy, SaveOwnedPrefs(prefs, PrefsFields::kMode, UnreadablePrefs::kReplace,
                                                         folder.Path().c_str(), found));
        EXPECT_EQ(PrefsFileState::kBusy, found);
        // The handle shares nothing, so it must be closed before the file can be read back below.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        lock.reset();
        EXPECT_EQ(kSavedFile, testkit::ReadFileBytes(folder / "LS.prf"));
        EXPECT_EQ(std::vector<std::string>{"LS.prf"}, testkit::NamesIn(folder.Path()));
    }
}

// Whoever holds the file or the lock lets go well within the wait: every
// load and save waits for it and then does its work.
TEST(PrefsFileTest, AFileBusyForAMomentIsWaitedFor) {
    // The same as kSavedFile except for the mode, which goes from 1 to 2; the figures 5 and 6 must
    // survive the save.
    const std::string immediate("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x02\x00\x00\x00" "\x05\x00\x00\x00" "\x06\x00\x00\x00", 26);
    struct Row {
        const char* name;
        bool byTheLock;
        std::function<void(const std::string& folder)> work;
        std::string after;
    } rows[] = {
        {"load, file held", false, ExpectSavedFileLoads, kSavedFile},
        {"load, lock held", true, ExpectSavedFileLoads, kSavedFile},
        {"mode saved, file held", false, SaveImmediate, immediate},
        {"mode saved, lock held", true, SaveImmediate, immediate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TempFolder folder;
        testkit::WriteFileBytes(folder / "LS.prf", kSavedFile);
        std::thread holder;
        std::promise<void> taken;
        if (row.byTheLock) {
            holder = std::thread([&folder, &taken] {
                PrefsFileLock lock(folder.Path().c_str(), PrefsDeadline());
                taken.set_value();
                Sleep(kMomentMs);
            });
            // Without this the work could start before the other thread has the lock, and the row
            // would pass without any waiting.
            taken.get_future().wait();
        } else {
            HANDLE held = CreateFileA((folder / "LS.prf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
            // The handle is opened on this thread, so the file is surely held when the work
            // begins, and is closed on the other one after the moment has passed.
            holder = std::thread([held] {
                Sleep(kMomentMs);
                CloseHandle(held);
            });
        }
        row.work(folder.Path());
        // Joined before the promise and the folder go out of scope, as the thread in the lock rows
        // uses both by reference.
        holder.join();
        EXPECT_EQ(row.after, testkit::ReadFileBytes(folder / "LS.prf"));
        EXPECT_EQ(std::vector<std::string>{"LS.prf"}, testkit::NamesIn(folder.Path()));
    }
}

// Both programs must come to one lock however each writes the user's folder.
TEST(PrefsFileTest, OneLockForEveryWayOfWritingTheFolder) {
    testkit::TempFolder root;
    const std::string folder = root / "Lovelace Ada";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((root / "Other").c_str(), nullptr));
    char shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameA(folder.c_str(), shortName, sizeof shortName));
    // The forms differ in letter case, slashes, a closing backslash, the short name and a detour
    // through a neighbouring folder. Comparing text alone could not bring the short name and the
    // long one together.
    std::string upper = folder;
    CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    std::string slashes = folder;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    const std::string base = PrefsLockName(folder.c_str());
    const std::string throughAnother = root / "Other\\..\\Lovelace Ada";
    for (const std::string& form : {folder + "\\", upper, slashes, std::string(shortName), throughAnother}) {
        EXPECT_EQ(base, PrefsLockName(form.c_str())) << form;
    }
    // Guards against a name that is the same for every folder, which would pass the loop above.
    EXPECT_NE(base, PrefsLockName((root / "Other").c_str()));
    // A folder that is not there has no identity: its path names it.
    const std::string missing = root / "Not Yet";
    // Letter case and a closing backslash are still evened out when there is no folder to ask.
    EXPECT_EQ(PrefsLockName(missing.c_str()), PrefsLockName((root / "NOT YET\\").c_str()));
    EXPECT_NE(PrefsLockName(missing.c_str()), PrefsLockName((root / "Not Yet Either").c_str()));
    // And the name is a lock: held for one form, it keeps out another.
    testkit::ScopedEnvironment shortWait(kPrefsWaitVariable, "50");
    LockHeldElsewhere lock(folder);
    // Each of these locks lives for one statement. The first gives up after the 50 ms wait; the
    // second shows that another folder is not held up.
    EXPECT_FALSE(PrefsFileLock(shortName, PrefsDeadline()).Held());
    EXPECT_TRUE(PrefsFileLock((root / "Other").c_str(), PrefsDeadline()).Held());
}

// Other roads to a folder than its own path, each with its name: the "\\?\"
// prefix; under Wine, drive Z: (the Unix root) against the C: the folder has;
// where the system lets a drive letter be put on a folder, as "subst" does
// (Wine accepts the definition but opens no path through it), such a drive.
class OtherRoads {
public:
    explicit OtherRoads(const std::string& folder) {
        // Needs nothing from the system, so there is at least one road on every platform.
        roads_.push_back({"\\\\?\\ prefix", "\\\\?\\" + folder});
        using UnixName = char*(CDECL*)(const wchar_t*);
        if (auto unixName = reinterpret_cast<UnixName>(
                GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"))) {
            const std::wstring wide(folder.begin(), folder.end());
            if (char* name = unixName(wide.c_str())) {
                std::string onZ = std::string("Z:") + name;
                // The text has been copied into onZ by now, and the name came from the process
                // heap, so it is freed there.
                HeapFree(GetProcessHeap(), 0, name);
                std::replace(onZ.begin(), onZ.end(), '/', '\\');
                if (IsFolder(onZ)) roads_.push_back({"drive Z:", onZ});
            }
            // The prefix is already in the list, so fewer than two roads means that drive Z: did
            // not work. Under Wine that is reported, since the test would otherwise quietly check
            // less.
            if (roads_.size() < 2) ADD_FAILURE() << "no road to " << folder << " through drive Z:";
        }
        for (char letter = 'Q'; letter <= 'Y' && drive_.empty(); ++letter) {
            const std::string drive{letter, ':'};
            // This answer means that the letter is free. Letters in use are passed over, so that
            // no existing drive is redefined.
            if (GetDriveTypeA((drive + "\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
            // A refusal has to do with the system rather than the letter, so no other letter is
            // tried.
            if (!DefineDosDeviceA(0, drive.c_str(), folder.c_str())) break;
            // Noted before the drive is tried out, so that the destructor removes the definition
            // even when no path opens through it.
            drive_ = drive;
            if (IsFolder(drive + "\\")) roads_.push_back({"substituted drive", drive + "\\"});
        }
    }
    ~OtherRoads() {
        if (!drive_.empty()) DefineDosDeviceA(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
    }
    // A copy would remove the drive definition while the other object still counts on it.
    OtherRoads(const OtherRoads&) = delete;
    OtherRoads& operator=(const OtherRoads&) = delete;

    struct Road {
        std::string name;
        std::string path;
    };
    const std::vector<Road>& All() const { return roads_; }

private:
    static bool IsFolder(const std::string& path) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    std::vector<Road> roads_;
    std::string drive_;
};

// The programs may reach one user's folder through different drive letters
// or prefixes: each road comes to the lock of every other. A save through
// one waits while the lock is held through another, and finds the file busy
// when it is held past the wait.
TEST(PrefsFileTest, OneLockForEveryRoadToTheFolder) {
    testkit::TempFolder root;
    const std::string folder = root / "Lovelace Ada";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const OtherRoads roads(folder);
    for (const OtherRoads::Road& road : roads.All()) {
        SCOPED_TRACE(road.name + ": " + road.path);
        EXPECT_EQ(PrefsLockName(folder.c_str()), PrefsLockName(road.path.c_str()));
        for (bool heldThroughTheRoad : {false, true}) {
            SCOPED_TRACE(heldThroughTheRoad ? "held through the road" : "held through the path");
            const std::string& held = heldThroughTheRoad ? road.path : folder;
            const std::string& saved = heldThroughTheRoad ? folder : road.path;
            // Written afresh for each round, because the round before ended by saving another
            // mode.
            testkit::WriteFileBytes(folder + "\\LS.prf", kSavedFile);
            // The road reaches the folder: what is there loads through it.
            ExpectSavedFileLoads(road.path);
            {
                // The short wait ends with this block. The save further down needs the longer one,
                // as it has to outlast the 200 ms for which the lock is held.
                testkit::ScopedEnvironment shortWait(kPrefsWaitVariable, "50");
                LockHeldElsewhere lock(held);
                CLSPrefs prefs;
                prefs.SetMode(TranslationMode::Immediate);
                PrefsFileState found = PrefsFileState::kRead;
                EXPECT_EQ(PrefsSaveResult::kBusy, SaveOwnedPrefs(prefs, PrefsFields::kMode, UnreadablePrefs::kReplace,
                                                                  saved.c_str(), found));
                EXPECT_EQ(PrefsFileState::kBusy, found);
                EXPECT_EQ(kSavedFile, testkit::ReadFileBytes(folder + "\\LS.prf"));
            }
            std::promise<void> taken;
            std::atomic<bool> lettingGo{false};
            std::thread holder([&] {
                PrefsFileLock lock(held.c_str(), PrefsDeadline());
                taken.set_value();
                Sleep(kMomentMs);
                // Set while the lock is still held. A save that comes back and finds it false
                // cannot have waited, whereas one that waited always finds it true.
                lettingGo = true;
            });
            taken.get_future().wait();
            SaveImmediate(saved);
            EXPECT_TRUE(lettingGo) << "saved while the lock was held";
            holder.join();
            EXPECT_EQ(TranslationMode::Immediate, Load(folder)->GetMode());
        }
    }
}

// A writer that died holding the lock, in the middle of a save, leaves the
// lock abandoned and its temporary file behind.
TEST(PrefsFileTest, AWriterThatDiedStopsNoLaterSave) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / "LS.prf", kSavedFile);
    std::unique_ptr<PrefsFileLock> dead;
    // The thread ends without releasing the mutex, and the object that holds it lives on outside,
    // so the system marks the mutex as abandoned. The next thread to wait for it still gets it.
    std::thread([&] { dead = std::make_unique<PrefsFileLock>(folder.Path().c_str(), PrefsDeadline()); }).join();
    ASSERT_TRUE(dead->Held());
    // One leftover carries this process's id and the other a foreign one, and both must be gone
    // after the save. The notes file has no number in that place and must stay, so the cleaning
    // cannot go by the ending .tmp alone.
    const std::string own = "LS.prf." + std::to_string(GetCurrentProcessId()) + ".tmp";
    for (const std::string& left : {own, std::string("LS.prf.4242.tmp")}) {
        testkit::WriteFileBytes(folder / left, "half a file");
    }
    testkit::WriteFileBytes(folder / "LS.prf.notes.tmp", "not ours");
    ExpectSavedFileLoads(folder.Path());
    SaveImmediate(folder.Path());
    EXPECT_EQ((std::vector<std::string>{"LS.prf", "LS.prf.notes.tmp"}), testkit::NamesIn(folder.Path()));
    EXPECT_EQ(TranslationMode::Immediate, Load(folder.Path())->GetMode());
}

TEST(PrefsFileTest, SavingWhereNoFileCanBeMadeFails) {
    testkit::TempFolder folder;
    CLSPrefs prefs;
    EXPECT_EQ(1, SavePrefs(&prefs, (folder / "no such folder").c_str()));
    // The folder has 263 characters, more than a path may have, and the save reports the same
    // failure as for a missing folder.
    EXPECT_EQ(1, SavePrefs(&prefs, ("C:\\" + std::string(260, 'f')).c_str()));
}

// Each program writes its own fields into the file as it finds it then; a
// file it cannot read it leaves, or replaces whole, by its own rule.
TEST(PrefsFileTest, SavingOwnedFieldsKeepsTheOthersOfTheFile) {
    const std::string cutShort = kSavedFile.substr(0, 25);
    constexpr UnreadablePrefs kLeave = UnreadablePrefs::kLeave, kReplace = UnreadablePrefs::kReplace;
    constexpr PrefsSaveResult kWritten = PrefsSaveResult::kWritten;
    struct Row {
        const char* name;
        std::optional<std::string> before;  // none: no file
        PrefsFields owned;
        UnreadablePrefs unreadable;
        PrefsSaveResult result;
        PrefsFileState found;
        std::string after;
    } rows[] = {
        {"mode into the file", kSavedFile, PrefsFields::kMode, kReplace, kWritten, PrefsFileState::kRead,
         std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x02\x00\x00\x00" "\x05\x00\x00\x00" "\x06\x00\x00\x00", 26)},
        {"figures into the file", kSavedFile, PrefsFields::kMemoryFigures, kLeave, kWritten, PrefsFileState::kRead,
         std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x01\x00\x00\x00" "\x07\x00\x00\x00" "\x08\x00\x00\x00", 26)},
        {"mode with no file", std::nullopt, PrefsFields::kMode, kReplace, kWritten, PrefsFileState::kMissing,
         std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x02\x00\x00\x00", 18) + std::string(8, '\0')},
        {"figures into a file cut short", cutShort, PrefsFields::kMemoryFigures, kLeave, PrefsSaveResult::kUnreadable,
         PrefsFileState::kUnreadable, cutShort},
        {"mode over a file cut short", cutShort, PrefsFields::kMode, kReplace, kWritten, PrefsFileState::kUnreadable,
         std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x02\x00\x00\x00" "\x07\x00\x00\x00" "\x08\x00\x00\x00", 26)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TempFolder folder;
        if (row.before) testkit::WriteFileBytes(folder / "LS.prf", *row.before);
        CLSPrefs mine;
        mine.SetMode(TranslationMode::Immediate);
        mine.SetTotalMemory(0, 7);
        mine.SetFreeMemory(0, 8);
        PrefsFileState found = PrefsFileState::kRead;
        EXPECT_EQ(row.result, SaveOwnedPrefs(mine, row.owned, row.unreadable, folder.Path().c_str(), found));
        EXPECT_EQ(row.found, found);
        EXPECT_EQ(row.after, testkit::ReadFileBytes(folder / "LS.prf"));
        EXPECT_EQ(std::vector<std::string>{"LS.prf"}, testkit::NamesIn(folder.Path()));
        // After a refused save nothing is checked about the object, only that the file is as it
        // was.
        if (row.result == kWritten) {
            // The caller's object now holds what the file does.
            const std::vector<uint8_t> held = EncodePrefs(mine);
            EXPECT_EQ(row.after, std::string(held.begin(), held.end()));
        }
    }
}

// Windows answers "access denied" when replacing a file that another
// program has open and when replacing a read-only one. Only the first ends
// by waiting; the second is refused at once, by both kinds of save, and
// names its cause.
TEST(PrefsFileTest, AReadOnlyFileIsRefusedAtOnceAndAFileOpenElsewhereIsWaitedFor) {
    struct Row {
        const char* name;
        bool readOnly;         // else open elsewhere for reading, sharing reads
        // A long wait for the row that must not use it and a short one for the row that must, so
        // that the time spent tells the two apart.
        const char* waitMs;
        PrefsSaveResult result;
    } rows[] = {
        {"read-only, with the shipped wait", true, "5000", PrefsSaveResult::kDenied},
        {"open elsewhere past the wait", false, "300", PrefsSaveResult::kBusy},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::ScopedEnvironment wait(kPrefsWaitVariable, row.waitMs);
        testkit::TempFolder folder;
        const std::string path = folder / "LS.prf";
        testkit::WriteFileBytes(path, kSavedFile);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (row.readOnly) {
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            // Sharing reads lets the save read the file, hence kRead below. Replacing it still
            // fails, because the handle does not share deletion.
            held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        }
        CLSPrefs mine;
        mine.SetMode(TranslationMode::Immediate);
        mine.SetTotalMemory(0, 7);
        const DWORD start = GetTickCount();
        // Found tells how the reading went and the result how the writing went, so a file can be
        // read and still be denied or busy.
        PrefsFileState found = PrefsFileState::kBusy;
        EXPECT_EQ(row.result, SaveOwnedPrefs(mine, PrefsFields::kMode, UnreadablePrefs::kReplace,
                                             folder.Path().c_str(), found));
        EXPECT_EQ(PrefsFileState::kRead, found);
        EXPECT_EQ(row.result, SaveOwnedPrefs(mine, PrefsFields::kMemoryFigures, UnreadablePrefs::kLeave,
                                             folder.Path().c_str(), found));
        EXPECT_EQ(1, SavePrefs(&mine, folder.Path().c_str()));
        // The difference of two unsigned tick counts stays right even if the counter wraps between
        // them.
        const DWORD spent = GetTickCount() - start;
        if (row.readOnly) {
            // Three saves that each waited would take 15 seconds, so staying under one second
            // shows that none of them did.
            EXPECT_LT(spent, 1000u);
        } else {
            // Three waits of 300 ms make 900; the 50 taken off allow for the coarse steps of the
            // tick count, so 850 is enough.
            EXPECT_GE(spent, 3 * 300u - 50);  // each of the three waited
        }
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(kSavedFile, testkit::ReadFileBytes(path));
        EXPECT_EQ(std::vector<std::string>{"LS.prf"}, testkit::NamesIn(folder.Path()));
        // Clears the read-only attribute, which would otherwise keep the file from being deleted
        // along with its folder.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
