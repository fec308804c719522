// HotSync operations through the simulated HotSync Manager: what reaches the
// simulated handheld, what happens to the desktop files, and the log.
#include <algorithm>
#include <cstring>
#include <optional>

#include "ConduitFixture.h"
#include "PalmDesktopNames.h"
#include "ScopedEnvironment.h"
#include "SyncManager.h"
#include "palmdb/ByteOrder.h"

namespace conduit_test {
namespace {

using palmdb::Bytes;

// Queues database files in the install folder, runs the conduit and compares the handheld, the
// desktop files and the log with what was queued. The class adds nothing to the fixture but a
// suite name. The argument of Sync selects how to run: 7 installs without bookkeeping, 6 does
// nothing, and none takes the normal path. The registered backup conduit decides where an
// installed file goes. Later tests check LS.prf, which keeps the mode and the handheld's memory
// figures, against images put together by PrefsBytes and Le32.
class Install : public ConduitFixture {};

// Compares what a record file and the handheld have in common; sortInfo is not looked at. A record
// count that differs ends the comparison, since the loop indexes both lists by the file's count.
void ExpectSameRecords(const palmsim::HandheldDatabase& db, const palmdb::DatabaseContent& file) {
    EXPECT_EQ(db.attributes, file.header.attributes) << db.name;
    EXPECT_EQ(db.version, file.header.version) << db.name;
    EXPECT_EQ(db.type, file.header.type) << db.name;
    EXPECT_EQ(db.creator, file.header.creator) << db.name;
    EXPECT_EQ(db.appInfo, file.appInfo) << db.name;
    ASSERT_EQ(db.entries.size(), file.records.size()) << db.name;
    for (size_t i = 0; i < file.records.size(); ++i) {
        EXPECT_EQ(db.entries[i].uniqueId, file.records[i].uniqueId) << db.name << " record " << i;
        // The file packs both values into one byte: 0x43 becomes attributes 0x40 and category 3.
        EXPECT_EQ(db.entries[i].attributes, file.records[i].attributes & 0xF0) << db.name << " record " << i;
        EXPECT_EQ(db.entries[i].category, file.records[i].attributes & 0x0F) << db.name << " record " << i;
        EXPECT_EQ(db.entries[i].data, file.records[i].data) << db.name << " record " << i;
    }
}

TEST_F(Install, DatabasesReachTheHandheldAsTheFilesHoldThem) {
    // The name carries a space, a slash and a dot, which the backup name below replaces by
    // underscores. The empty second record must arrive, whereas the empty resource in the next
    // file is dropped.
    auto memo = RecordDatabase("Memo Pad/2.0",
                               {{0x40 | 3, 0x00A1B2, BytesOf("first")}, {0x00, 0x00A1B3, {}}, {0x0F, 7, BytesOf("x")}},
                               BytesOf("categories"));
    memo.sortInfo = BytesOf("never sent");
    auto tool = ResourceDatabase("Toolbox", 0,
                                 {{palmdb::FourCC("code"), 1, BytesOf("machine code")},
                                  {palmdb::FourCC("tSTR"), 1000, {}},
                                  {palmdb::FourCC("tFRM"), 1001, BytesOf("form")}});
    auto clip = RecordDatabase("Clip", {{0, 1, BytesOf("query")}});
    WriteDatabase("memo.pdb", memo);
    WriteDatabase("TOOLBOX.PRC", tool);
    WriteDatabase("clip.pqa", clip);
    palmsim::WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, "C:\\Palm\\Duskwater.dll");

    ASSERT_EQ(Sync(), 0);

    const palmsim::HandheldDatabase* db = OnHandheld("Memo Pad/2.0");
    ASSERT_TRUE(db);
    ExpectSameRecords(*db, memo);
    db = OnHandheld("Clip");
    ASSERT_TRUE(db);
    ExpectSameRecords(*db, clip);
    db = OnHandheld("Toolbox");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->attributes, tool.header.attributes);
    ASSERT_EQ(db->entries.size(), 2u) << "the empty resource is left out";
    EXPECT_EQ(db->entries[0].type, palmdb::FourCC("code"));
    EXPECT_EQ(db->entries[0].id, 1);
    EXPECT_EQ(db->entries[0].data, BytesOf("machine code"));
    EXPECT_EQ(db->entries[1].type, palmdb::FourCC("tFRM"));
    EXPECT_EQ(db->entries[1].id, 1001);
    EXPECT_EQ(db->entries[1].data, BytesOf("form"));

    // Moved under their handheld names, with the handheld's dates and numbers.
    EXPECT_TRUE(FilesIn(installFolder_).empty());
    EXPECT_EQ(FilesIn(backupFolder_), (std::vector<std::string>{"Clip.PDB", "Memo_Pad_2_0.PDB", "Toolbox.PRC"}));
    std::string stamped = testkit::ReadFileBytes(backupFolder_ + "Memo_Pad_2_0.PDB");
    auto original = palmdb::BuildDatabase(memo);
    ASSERT_EQ(stamped.size(), original->size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(stamped.data());
    db = OnHandheld("Memo Pad/2.0");
    EXPECT_EQ(palmdb::GetU16BE(bytes + 34), db->version);
    // The handheld's clock is shifted by kPalmEpochOffset because dates in a Palm database file
    // count from 1904.
    EXPECT_EQ(palmdb::GetU32BE(bytes + 36), kHandheldClock + kPalmEpochOffset);
    EXPECT_EQ(palmdb::GetU32BE(bytes + 40), kHandheldClock + kPalmEpochOffset);
    EXPECT_EQ(palmdb::GetU32BE(bytes + 48), db->modificationNumber);
    for (size_t i = 0; i < stamped.size(); ++i) {
        // The version and the two dates fill bytes 34 to 43, the modification number 48 to 51.
        // Bytes 44 to 47 lie between them and must stay as they were.
        bool stampField = (i >= 34 && i < 44) || (i >= 48 && i < 52);
        if (!stampField) {
            ASSERT_EQ(bytes[i], (*original)[i]) << "byte " << i;
        }
    }

    for (const char* file : {"TOOLBOX.PRC", "memo.pdb", "clip.pqa"})
        EXPECT_TRUE(Logged(-1, std::string("\t- Installed ") + file)) << file;
    EXPECT_TRUE(Logged(-1, "Version: 1.51"));
    // front() is evaluated only when the expectation fails, that is when the list has an entry.
    EXPECT_TRUE(LogTexts(22).empty()) << LogTexts(22).front();
    auto log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().activity, 20);
    EXPECT_EQ(log.back().text, "Lodestow");

    // The memory figures reach "LS.prf" and the log alike.
    std::string prefs = testkit::ReadFileBytes(userFolder_ + "LS.prf");
    ASSERT_EQ(prefs.size(), 26u);
    uint32_t total, free;
    // 6 bytes of tag, schema and name length, 8 of class name and 4 of mode come first, so the
    // total is at 18 and the free memory at 22.
    std::memcpy(&total, prefs.data() + 18, 4);
    std::memcpy(&free, prefs.data() + 22, 4);
    EXPECT_EQ(total, setup_.handheld.totalRam);
    EXPECT_EQ(free, palmsim::FreeMemory(setup_.simFolder));
    EXPECT_TRUE(Logged(-1, "Free RAM: " + std::to_string(free) + ", Total RAM: " + std::to_string(total)));
}

TEST_F(Install, InstalledFilesAreMovedOnlyForTheDuskwaterBackupConduit) {
    struct Row {
        const char* name;
        const char* backupConduit;  // null: no value
        const char* dwPrf;          // null: no "DW.prf"
        const char* backupName;     // folder below the user folder that receives the file, or null
        bool stays;                 // left in the install folder
    };
    const Row rows[] = {
        {"no backup conduit", nullptr, nullptr, nullptr, false},
        {"another backup conduit", "C:\\Palm\\Backup20.dll", nullptr, nullptr, false},
        {"Duskwater", "C:\\Palm\\DUSKWATER.DLL", nullptr, "Backup\\", false},
        {"Duskwater NG", "duskwaterng.dll", nullptr, "Backup\\", false},
        {"backup folder from DW.prf", "Duskwater.dll", "C:\\Data\\Archive\\\n", "Archive\\", false},
        {"newuser backup name", "Duskwater.dll", "C:\\Data\\newuser\n", "Backup\\", false},
        {"backup folder is the install folder", "Duskwater.dll", "C:\\x\\Install\\\n", nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetDesktop();
        CreateDirectoryA((userFolder_ + "Archive").c_str(), nullptr);
        if (row.backupConduit)
            palmsim::WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, row.backupConduit);
        if (row.dwPrf) {
            std::string text = row.dwPrf;
            // The NUL is added as a string of length 1, because a literal that begins with it
            // would append nothing.
            text += std::string(1, '\0') + "user\n";  // the flag byte, then a name line
            WriteFile(userFolder_ + "DW.prf", text);
        }
        WriteDatabase("one.pdb", RecordDatabase("One", {{0, 1, BytesOf("1")}}));
        ASSERT_EQ(Sync(), 0);
        ASSERT_TRUE(OnHandheld("One"));
        EXPECT_EQ(testkit::FileExists(installFolder_ + "one.pdb"), row.stays);
        for (const char* folder : {"Backup\\", "Archive\\"}) {
            bool expected = row.backupName && std::string(row.backupName) == folder;
            EXPECT_EQ(testkit::FileExists(userFolder_ + folder + "One.PDB"), expected) << folder;
        }
    }
}

TEST_F(Install, BackupNameOtherThanOnePlainFolderFallsBackToBackup) {
    // None of these lines yields a plain folder name: they hold dots, forward slashes, drive
    // prefixes, device names, a control character or no name at all. Joined to the user folder,
    // "a/../../X/" would lead out to the X folder created below.
    const char* const pathLines[] = {
        "C:\\Data\\..", "C:\\Data\\..\\", "C:\\Data\\.\\", "a/../../X/", "X/", "C:", "D:Archive",
        "C:\\Data\\NUL\\", "C:\\Data\\com1.txt", "C:\\Data\\Tab\tName\\", "\\",
    };
    for (const char* pathLine : pathLines) {
        SCOPED_TRACE(pathLine);
        ResetDesktop();
        palmsim::WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, "Duskwater.dll");
        WriteFile(userFolder_ + "DW.prf", std::string(pathLine) + "\n" + std::string(1, '\0') + "user\n");
        // A folder beside the user folder that the run must never reach.
        const std::string outside = setup_.rootFolder + "X\\";
        CreateDirectoryA(outside.c_str(), nullptr);
        CreateDirectoryA((outside + "temp007").c_str(), nullptr);
        WriteFile(outside + "temp007\\precious.txt", "keep");
        WriteDatabase("one.pdb", RecordDatabase("One", {{0, 1, BytesOf("1")}}));

        ASSERT_EQ(Sync(), 0);
        EXPECT_TRUE(testkit::FileExists(userFolder_ + "Backup\\One.PDB"));
        EXPECT_EQ(FilesIn(setup_.rootFolder), (std::vector<std::string>{"PalmA", "X"}));
        EXPECT_EQ(FilesIn(outside), std::vector<std::string>{"temp007"});
        EXPECT_TRUE(testkit::FileExists(outside + "temp007\\precious.txt"));
        testkit::RemoveTree(outside);
    }
}

TEST_F(Install, BackupNamesAreOnesWindowsAccepts) {
    palmsim::WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, "Duskwater.dll");
    // Control characters and dots become underscores, and device names get one in front. AUX.txt
    // needs no prefix once its dot is gone; COM10 and CONSOLE are no device names. "Line\x01" is a
    // literal of its own because the F of Feed would otherwise be read as part of the escape.
    const std::pair<const char*, const char*> rows[] = {
        {"A\tB", "A_B.PDB"},       {"Line\x01" "Feed\x1f", "Line_Feed_.PDB"},
        {"CON", "_CON.PDB"},       {"nul", "_nul.PDB"},
        {"Com7", "_Com7.PDB"},     {"LPT9", "_LPT9.PDB"},
        {"AUX.txt", "AUX_txt.PDB"}, {"COM10", "COM10.PDB"},
        {"CONSOLE", "CONSOLE.PDB"},
    };
    std::vector<std::string> expected;
    int file = 0;
    for (const auto& [name, backupName] : rows) {
        WriteDatabase("db" + std::to_string(file++) + ".pdb", RecordDatabase(name, {{0, 1, BytesOf("x")}}));
        expected.push_back(backupName);
    }
    ASSERT_EQ(Sync(), 0);
    EXPECT_TRUE(FilesIn(installFolder_).empty()) << "nothing left to install again";
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(backupFolder_), expected);
    EXPECT_TRUE(LogTexts(22).empty()) << LogTexts(22).front();
}

TEST_F(Install, NoBookkeepingInstallsAndLeavesTheFilesAsTheyWere) {
    auto one = RecordDatabase("One", {{0, 1, BytesOf("1")}});
    WriteDatabase("one.pdb", one);
    palmsim::WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, "Duskwater.dll");
    // With 7 the file is installed but neither moved, stamped nor reported, although the backup
    // conduit is registered. The memory figures are still written to LS.prf.
    ASSERT_EQ(Sync(7), 0);
    const palmsim::HandheldDatabase* db = OnHandheld("One");
    ASSERT_TRUE(db);
    ExpectSameRecords(*db, one);
    auto original = palmdb::BuildDatabase(one);
    EXPECT_EQ(testkit::ReadFileBytes(installFolder_ + "one.pdb"), std::string(original->begin(), original->end()));
    EXPECT_TRUE(FilesIn(backupFolder_).empty());
    EXPECT_FALSE(Logged(-1, "\t- Installed one.pdb"));
    EXPECT_TRUE(testkit::FileExists(userFolder_ + "LS.prf"));
}

TEST_F(Install, DoNothingTouchesNeitherHandheldNorFiles) {
    WriteDatabase("one.pdb", RecordDatabase("One", {{0, 1, BytesOf("1")}}));
    // With 6 the run ends before the conduit registers, so a single log entry is its whole trace.
    // Neither the marker of the conversion nor LS.prf appears.
    ASSERT_EQ(Sync(6), 0);
    EXPECT_TRUE(Handheld().empty());
    EXPECT_TRUE(testkit::FileExists(installFolder_ + "one.pdb"));
    EXPECT_FALSE(testkit::FileExists(userFolder_ + "ls.run"));
    EXPECT_FALSE(testkit::FileExists(userFolder_ + "LS.prf"));
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].activity, -1);
    EXPECT_EQ(log[0].text, "Lodestow: Sync configured to Do Nothing - exiting.");
    EXPECT_TRUE(CallsOf("SyncRegisterConduit").empty());
}

TEST_F(Install, FailedRegistrationEndsTheRunWithItsResult) {
    WriteDatabase("one.pdb", RecordDatabase("One", {{0, 1, BytesOf("1")}}));
    // Without a registration there is nothing to unregister and nothing is logged; the error goes
    // back to the caller unchanged.
    Fault("SyncRegisterConduit", 0x4007, 1);
    EXPECT_EQ(Sync(), 0x4007);
    EXPECT_TRUE(Handheld().empty());
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(CallsOf("SyncUnregisterConduit").empty());
}

// Builds an LS.prf image: FF FF, the schema with its low byte first, the length 8 of the class
// name, the name, then the fields. Schema 0x0101 gives 01 01 and 0x0100 gives 00 01. The lengths
// passed to std::string keep the NUL bytes in.
std::string PrefsBytes(uint16_t schema, std::string fields) {
    std::string bytes("\xFF\xFF", 2);
    bytes += static_cast<char>(schema & 0xFF);
    bytes += static_cast<char>(schema >> 8);
    bytes += std::string("\x08\x00", 2) + "CLSPrefs" + fields;
    return bytes;
}

// Low byte first whatever the machine's byte order: 16 gives 10 00 00 00.
std::string Le32(uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
    return bytes;
}

TEST_F(Install, RunKeepsTheModeAndWritesOnlyTheMemoryFigures) {
    struct Row {
        const char* name;
        std::optional<std::string> before;  // none: no file
        uint32_t mode;
    };
    // 16 and 32 are made-up figures that the run must replace; the mode in front of them must
    // survive. The file of schema 0x0100 holds the mode alone and is rewritten as 0x0101 with all
    // three fields, and a missing file is created with mode 0.
    const Row rows[] = {
        {"no file", std::nullopt, 0},
        {"immediate", PrefsBytes(0x0101, Le32(2) + Le32(16) + Le32(32)), 2},
        {"defer, mode-only schema", PrefsBytes(0x0100, Le32(1)), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetDesktop();
        if (row.before) WriteFile(userFolder_ + "LS.prf", *row.before);
        ASSERT_EQ(Sync(), 0);
        EXPECT_EQ(testkit::ReadFileBytes(userFolder_ + "LS.prf"),
                  PrefsBytes(0x0101, Le32(row.mode) + Le32(setup_.handheld.totalRam) +
                                         Le32(palmsim::FreeMemory(setup_.simFolder))));
    }
}

// A file the conduit cannot read, or cannot replace, keeps its bytes: the
// log still gives the handheld's figures, and says why they did not reach
// the file.
TEST_F(Install, PreferencesThatCannotBeWrittenAreLeftAndTheLogSaysWhy) {
    // Shortens the wait for a file in use, which the two held rows would otherwise sit through in
    // full.
    testkit::ScopedEnvironment shortWait("LODESTOW_PREFS_WAIT_MS", "200");
    enum class Hold { kNone, kSharingAll, kSharingNothing, kReadOnly };
    const struct Row {
        const char* name;
        std::string bytes;
        Hold hold;
        const char* reason;
    } rows[] = {
        {"unknown schema", PrefsBytes(0x0102, Le32(2) + Le32(16) + Le32(32)), Hold::kNone, "the file cannot be read"},
        {"cut short", PrefsBytes(0x0101, Le32(2) + Le32(16)), Hold::kNone, "the file cannot be read"},
        {"another class", std::string("\xFF\xFF\x01\x01\x08\x00", 6) + "CLSPrefx" + Le32(2) + Le32(16) + Le32(32),
         Hold::kNone, "the file cannot be read"},
        {"held by the desktop program", PrefsBytes(0x0101, Le32(1) + Le32(16) + Le32(32)), Hold::kSharingAll,
         "the file is in use by another program"},
        {"held with no sharing", PrefsBytes(0x0101, Le32(1) + Le32(16) + Le32(32)), Hold::kSharingNothing,
         "the file is in use by another program"},
        {"read-only", PrefsBytes(0x0101, Le32(1) + Le32(16) + Le32(32)), Hold::kReadOnly,
         "access to the file was denied"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetDesktop();
        const std::string path = userFolder_ + "LS.prf";
        WriteFile(path, row.bytes);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (row.hold == Hold::kSharingAll || row.hold == Hold::kSharingNothing) {
            // With sharing 0 no other open succeeds while the handle is held. With full sharing
            // others may open the file, and the conduit must still leave it and report it as in
            // use.
            const DWORD sharing =
                row.hold == Hold::kSharingAll ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
            held = CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else if (row.hold == Hold::kReadOnly) {
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        // Counted just before the operation, so that exactly one new entry is asked for, whatever
        // is in the log already.
        const size_t warnings = LogTexts(22).size();
        ASSERT_EQ(Sync(), 0);
        // Handle and attribute are released before the file is read back: a handle without sharing
        // would block the read, and a read-only file could not be overwritten by a later row.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(testkit::ReadFileBytes(path), row.bytes);
        EXPECT_TRUE(Logged(-1, "Free RAM: " + std::to_string(palmsim::FreeMemory(setup_.simFolder)) +
                                   ", Total RAM: " + std::to_string(setup_.handheld.totalRam)));
        const std::vector<std::string> logged = LogTexts(22);
        ASSERT_EQ(logged.size(), warnings + 1);
        EXPECT_EQ(logged.back(), "The memory figures could not be recorded in " + path + ": " + row.reason + ".");
    }
}

TEST_F(Install, UnreadableCardLeavesThePreferencesAlone) {
    const std::string prefs("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x02\0\0\0" "\x10\0\0\0" "\x20\0\0\0", 26);
    WriteFile(userFolder_ + "LS.prf", prefs);
    // The single failed card read leaves no figures, so neither the file nor the log gets any; the
    // operation itself still succeeds.
    Fault("SyncReadSingleCardInfo", 0x4003, 1);
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(testkit::ReadFileBytes(userFolder_ + "LS.prf"), prefs);
    for (const std::string& text : LogTexts(-1)) EXPECT_EQ(text.find("Free RAM"), std::string::npos);
    EXPECT_EQ(Log().back().text, "Lodestow");
}

}  // namespace
}  // namespace conduit_test
