// What the conduit does when the handheld or a file lets it down: resets,
// lost connections, full memory and malformed database files.
#include <algorithm>

#include "ConduitFixture.h"
#include "PalmDesktopNames.h"
#include "SyncManager.h"

namespace conduit_test {
namespace {

using palmdb::Bytes;

class InstallFailure : public ConduitFixture {
protected:
    uint32_t Resets() const { return palmsim::ReadHandheldSettings(setup_.simFolder).resets; }
    // Puts a resource database "Tool" on the handheld before the operation.
    void PreinstallTool() {
        palmsim::HandheldDatabase old;
        old.name = "Tool";
        old.attributes = 0x0001;
        old.type = palmdb::FourCC("appl");
        // The creator differs from the LsTs that the queued file carries, so a check of the
        // creator tells which copy is on the handheld.
        old.creator = palmdb::FourCC("OLDx");
        ASSERT_TRUE(palmsim::HandheldStore(palmsim::HandheldFolder(setup_.simFolder)).Save(old));
    }
};

palmdb::DatabaseContent Tool(uint16_t attributes) {
    return ResourceDatabase("Tool", attributes, {{palmdb::FourCC("code"), 0, BytesOf("new code")}});
}

TEST_F(InstallFailure, ResourceDatabasesAskForAResetByTheirAttributes) {
    struct Row {
        const char* name;
        uint16_t attributes;
        bool oldCopyUndeletable;
        bool failCreate;
        bool reset;
        const char* installedAs;  // null: not installed
        int32_t createFailure;    // logged when not installed
    };
    // 0x0020 asks for a reset whether or not the create succeeds. 0x0010 matters when the older
    // copy cannot be deleted: the new one is then created as "Tool ", with a trailing space, and a
    // reset follows. Without that bit the failed delete becomes the result and nothing is created.
    const Row rows[] = {
        {"plain", 0, false, false, false, "Tool", 0},
        {"reset after install", 0x0020, false, false, true, "Tool", 0},
        {"reset even when the create fails", 0x0020, false, true, true, nullptr, kSyncErrNoMemory},
        {"replaces a deletable older copy", 0x0010, false, false, false, "Tool", 0},
        {"undeletable older copy: installed beside it", 0x0010, true, false, true, "Tool ", 0},
        {"undeletable older copy without the bit", 0, true, false, false, nullptr, kSyncErrCannotDelete},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetDesktop();
        WriteDatabase("tool.prc", Tool(row.attributes));
        if (row.oldCopyUndeletable) {
            PreinstallTool();
            Fault("SyncDeleteDatabase", kSyncErrCannotDelete, 1);
        }
        if (row.failCreate) Fault("SyncCreateDatabase", kSyncErrNoMemory, 1);
        // A successful reset never hides the install's failure.
        EXPECT_EQ(Sync(), row.installedAs ? 0 : row.createFailure);
        EXPECT_EQ(Resets(), row.reset ? 1u : 0u);
        if (row.installedAs) {
            const palmsim::HandheldDatabase* db = OnHandheld(row.installedAs);
            ASSERT_TRUE(db);
            EXPECT_EQ(db->creator, palmdb::FourCC("LsTs"));
            EXPECT_FALSE(testkit::FileExists(installFolder_ + "tool.prc"));
        } else {
            EXPECT_TRUE(testkit::FileExists(installFolder_ + "tool.prc")) << "kept for the next HotSync";
            EXPECT_FALSE(OnHandheld("Tool "));
            EXPECT_TRUE(Logged(22, "ERROR: Unable to create file on handheld: Tool (" +
                                       std::to_string(row.createFailure) + ")"));
        }
    }
}

TEST_F(InstallFailure, FailedResetIsLoggedAndIsTheResult) {
    WriteDatabase("tool.prc", Tool(0x0020));
    Fault("SyncRebootSystem", 0x4003, 1);
    // 0x4003 is 16387 in decimal, the form in which the log gives it. The install itself
    // succeeded, so the reset's failure is what remains to be returned.
    EXPECT_EQ(Sync(), 0x4003);
    EXPECT_TRUE(Logged(22, "ERROR: unable to signal device reset (16387)"));
    // The error is the final entry: the run ends without the closing "Lodestow" entry that
    // MalformedFilesAreRefusedAndTheRestInstalled finds at the end of its log.
    EXPECT_EQ(Log().back().text, "ERROR: unable to signal device reset (16387)");
}

// The installer's own failure: a file it cannot read as a database.
constexpr int32_t kInstallerFailure = -1;

// 22 bytes, while the header of a database file takes 78, so reading fails before any entry is
// reached.
std::string Corrupt() { return "too short for a header"; }

// Gives a file image as a string, so that a row can hold it beside Corrupt(). The content must be
// one that BuildDatabase accepts, as its result is dereferenced at once.
std::string Good(const palmdb::DatabaseContent& content) {
    auto bytes = palmdb::BuildDatabase(content);
    return std::string(bytes->begin(), bytes->end());
}

TEST_F(InstallFailure, RunResultIsTheInstallsFirstFailureFatalAbove) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        std::vector<palmsim::Fault> faults;
        int32_t result;
    };
    const std::string goodA = Good(RecordDatabase("A", {{0, 1, BytesOf("a")}}));
    const std::string goodB = Good(RecordDatabase("B", {{0, 1, BytesOf("b")}}));
    const std::string tool = Good(Tool(0));
    const std::string resetTool = Good(Tool(0x0020));
    // The first failure wins: in "first of two failures" the create fault hits a.prc, and the
    // later -1 for b.pdb does not replace it. A lost connection is the exception: in "fatal in the
    // middle" a.prc has already given -1, yet the seven faults use up the tries for b.pdb and that
    // error is returned. A failing reset ranks lowest and does not replace an install's failure.
    const Row rows[] = {
        {"corrupt first, good last", {{"a.prc", Corrupt()}, {"b.pdb", goodB}}, {}, kInstallerFailure},
        {"good first, corrupt last", {{"a.prc", tool}, {"b.pdb", Corrupt()}}, {}, kInstallerFailure},
        // One extension, so one pass: its result is its first failure, not its last file's.
        {"corrupt and good in one pass", {{"a.pdb", Corrupt()}, {"b.pdb", goodB}}, {}, kInstallerFailure},
        {"good and corrupt in one pass", {{"a.pdb", goodA}, {"b.pdb", Corrupt()}}, {}, kInstallerFailure},
        {"first of two failures", {{"a.prc", tool}, {"b.pdb", Corrupt()}},
         {{"SyncCreateDatabase", kSyncErrNoMemory, 1, 0}}, kSyncErrNoMemory},
        {"fatal in the middle", {{"a.prc", Corrupt()}, {"b.pdb", goodA}, {"c.pdb", goodB}},
         {{"SyncCreateDatabase", kSyncErrLostConnection, 7, 0}}, kSyncErrLostConnection},
        {"reset failing after a failed install", {{"tool.prc", resetTool}},
         {{"SyncCreateDatabase", kSyncErrNoMemory, 1, 0}, {"SyncRebootSystem", 0x4003, 1, 0}}, kSyncErrNoMemory},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetDesktop();
        for (const auto& [fileName, bytes] : row.files) WriteFile(installFolder_ + fileName, bytes);
        for (const palmsim::Fault& fault : row.faults) Fault(fault.call, fault.result, fault.times, fault.after);
        EXPECT_EQ(Sync(), row.result);
    }
    // The reset's own failure is still told.
    EXPECT_TRUE(Logged(22, "ERROR: unable to signal device reset (16387)"));
}

TEST_F(InstallFailure, LostConnectionIsRetriedSevenTimesThenStopsTheInstall) {
    WriteDatabase("a.pdb", RecordDatabase("A", {{0, 1, BytesOf("a")}}));
    WriteDatabase("b.pdb", RecordDatabase("B", {{0, 1, BytesOf("b")}}));
    // Its name sorts last but its extension is installed first, so the failing write belongs to
    // the first database of the operation and both .pdb files are still waiting.
    WriteDatabase("c.prc", Tool(0));
    Fault("SyncWriteResource", kSyncErrLostConnection, 7);

    EXPECT_EQ(Sync(), kSyncErrLostConnection);
    // Seven calls for one resource: the first try and six more. An eighth would succeed, as the
    // fault is used up by then.
    EXPECT_EQ(CallsOf("SyncWriteResource").size(), 7u);
    EXPECT_TRUE(CallsOf("SyncWriteRecord").empty()) << "no database after the fatal one";
    EXPECT_TRUE(Handheld().empty()) << "the half-built database is deleted";
    EXPECT_TRUE(Logged(22, "Connection to handheld may be lost"));
    EXPECT_TRUE(Logged(22, "Fatal error encountered while installing Tool (" + std::to_string(kSyncErrLostConnection) + ") - exiting."));
    EXPECT_EQ(FilesIn(installFolder_), (std::vector<std::string>{"a.pdb", "b.pdb", "c.prc"}));
}

TEST_F(InstallFailure, ConnectionBackWithinSevenTriesInstallsEverything) {
    WriteDatabase("a.pdb", RecordDatabase("A", {{0, 1, BytesOf("a")}, {0, 2, BytesOf("b")}}));
    // The limit holds for each call by itself, not for the whole operation: three failures on the
    // create and six on a write make nine together, and the install still succeeds.
    Fault("SyncWriteRecord", kSyncErrLostConnection, 6);
    Fault("SyncCreateDatabase", kSyncErrLostConnection, 3);
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(CallsOf("SyncCreateDatabase").size(), 4u);
    // The first record takes six failures and a success, the second a single call: 7 + 1 = 8. The
    // create above takes 3 + 1 = 4.
    EXPECT_EQ(CallsOf("SyncWriteRecord").size(), 8u);
    const palmsim::HandheldDatabase* db = OnHandheld("A");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->entries.size(), 2u);
    EXPECT_TRUE(LogTexts(22).empty());
}

TEST_F(InstallFailure, FullHandheldKeepsTheFileAndDropsTheHalfDatabase) {
    setup_.handheld.totalRam = 3000;
    ResetDesktop();
    WriteDatabase("big.pdb", RecordDatabase("Big", {{0, 1, Bytes(2000, 'x')}, {0, 2, Bytes(2000, 'y')}}));
    WriteDatabase("small.pdb", RecordDatabase("Small", {{0, 1, BytesOf("fits")}}));
    Sync();
    EXPECT_FALSE(OnHandheld("Big"));
    EXPECT_TRUE(OnHandheld("Small")) << "a failure ends only its own database";
    EXPECT_TRUE(Logged(22, "ERROR: unable to write record data to device for file Big."));
    EXPECT_TRUE(Logged(22, "Handheld memory may be low"));
    EXPECT_TRUE(testkit::FileExists(installFolder_ + "big.pdb"));
    EXPECT_FALSE(testkit::FileExists(installFolder_ + "small.pdb"));
}

TEST_F(InstallFailure, FailedAppInfoWriteFailsTheDatabase) {
    // With this conduit registered, an installed file would move to the backup folder; the empty
    // folder below shows that the failed one did not.
    palmsim::WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, "Duskwater.dll");
    WriteDatabase("a.pdb", RecordDatabase("A", {{0, 1, BytesOf("a")}}, BytesOf("categories")));
    Fault("SyncWriteAppInfoBlock", kSyncErrStorageFull, 1);
    EXPECT_EQ(Sync(), kSyncErrStorageFull);
    EXPECT_FALSE(OnHandheld("A")) << "no database without its AppInfo";
    EXPECT_TRUE(CallsOf("SyncWriteRecord").empty());
    EXPECT_TRUE(Logged(22, "ERROR: unable to write AppInfo data to device for file A (16404)."));
    EXPECT_TRUE(Logged(22, "Handheld memory may be low"));
    EXPECT_FALSE(Logged(-1, "\t- Installed a.pdb"));
    EXPECT_EQ(FilesIn(installFolder_), std::vector<std::string>{"a.pdb"}) << "kept for the next HotSync";
    EXPECT_TRUE(FilesIn(backupFolder_).empty());
}

TEST_F(InstallFailure, FailedResourceWriteNamesItsIndex) {
    WriteDatabase("tool.prc", ResourceDatabase("Tool", 0,
                                               {{palmdb::FourCC("code"), 0, BytesOf("one")},
                                                {palmdb::FourCC("code"), 1, BytesOf("two")}}));
    // One call succeeds, the next fails: the log counts resources from 0, so the second is "record
    // 1". The fault lasts for one call and still ends the install, which shows that this error is
    // not retried as a lost connection is.
    Fault("SyncWriteResource", kSyncErrBadArgument, 1, 1);
    EXPECT_EQ(Sync(), kSyncErrBadArgument);
    EXPECT_TRUE(Logged(22, "ERROR: unable to write resource data (record 1) to device for file Tool (16387)."));
    EXPECT_FALSE(OnHandheld("Tool"));
    EXPECT_TRUE(testkit::FileExists(installFolder_ + "tool.prc"));
}

TEST_F(InstallFailure, CorruptFileNeverCostsTheCopyOnTheHandheld) {
    auto good = palmdb::BuildDatabase(RecordDatabase("Rec", {{0, 1, BytesOf("new")}, {0, 2, BytesOf("newer")}}));
    palmdb::Bytes pastEnd = *good;
    // The record list starts at byte 78 with 8 bytes per record, so this is the offset of the
    // second record. The first one stays valid: an installer that checked records while sending
    // them would have deleted the old copy by the time it met the bad offset.
    palmdb::SetU32BE(pastEnd.data() + 78 + 8, 0x7FFFFFF0);
    const std::string rows[] = {
        std::string(good->begin(), good->begin() + 78 + 4),
        std::string(pastEnd.begin(), pastEnd.end()),
    };
    for (const std::string& bytes : rows) {
        ResetDesktop();
        palmsim::HandheldDatabase old;
        old.name = "Rec";
        old.type = palmdb::FourCC("DATA");
        old.creator = palmdb::FourCC("OLDx");
        old.entries.push_back({1, 0, 0, 0, 0, BytesOf("old")});
        ASSERT_TRUE(palmsim::HandheldStore(palmsim::HandheldFolder(setup_.simFolder)).Save(old));
        WriteFile(installFolder_ + "rec.pdb", bytes);
        EXPECT_EQ(Sync(), kInstallerFailure);
        const palmsim::HandheldDatabase* db = OnHandheld("Rec");
        ASSERT_TRUE(db);
        EXPECT_EQ(db->creator, palmdb::FourCC("OLDx"));
        ASSERT_EQ(db->entries.size(), 1u);
        EXPECT_EQ(db->entries[0].data, BytesOf("old"));
        // The file is checked as a whole before the older copy is touched.
        EXPECT_TRUE(CallsOf("SyncDeleteDatabase").empty());
    }
}

TEST_F(InstallFailure, FilesBeyondTheHandheldsLimitsAreRefused) {
    setup_.handheld.maxRecordSize = 100;
    ResetDesktop();
    // 101 bytes is one over the limit, for a record, an AppInfo block and a resource alike;
    // fits.pdb below holds a record of exactly 100 and must pass.
    WriteDatabase("big.pdb", RecordDatabase("Big", {{0, 1, Bytes(101, 'x')}}));
    WriteDatabase("bigapp.pdb", RecordDatabase("BigApp", {{0, 1, BytesOf("x")}}, Bytes(101, 'a')));
    WriteDatabase("big.prc", ResourceDatabase("BigTool", 0, {{palmdb::FourCC("code"), 0, Bytes(101, 'c')}}));
    // The record count alone says more entries than the installer takes.
    palmdb::Bytes many = *palmdb::BuildDatabase(RecordDatabase("Many", {}));
    // Bytes 76 and 77 hold the record count. The file is then extended by 32768 * 8 = 262144 bytes
    // for the entries, plus 2, so that it is not refused for being cut short.
    palmdb::SetU16BE(many.data() + 76, 32768);
    many.resize(many.size() + 32768 * 8 + 2, 0);
    WriteFile(installFolder_ + "many.pdb", std::string(many.begin(), many.end()));
    WriteDatabase("fits.pdb", RecordDatabase("Fits", {{0, 1, Bytes(100, 'f')}}));

    EXPECT_EQ(Sync(), kInstallerFailure);
    for (const char* text : {"ERROR: while reading record header for Big. File may be corrupt.",
                             "ERROR: while reading record header for BigApp. File may be corrupt.",
                             "ERROR: while reading resource header for BigTool. File may be corrupt.",
                             "WARNING: unable to allocate memory for record headers!"})
        EXPECT_TRUE(Logged(22, text)) << text;
    auto handheld = Handheld();
    ASSERT_EQ(handheld.size(), 1u);
    EXPECT_EQ(handheld[0].name, "Fits");
    EXPECT_EQ(FilesIn(installFolder_), (std::vector<std::string>{"big.pdb", "big.prc", "bigapp.pdb", "many.pdb"}));
}

TEST_F(InstallFailure, FailedReadBackStillCountsAsInstalled) {
    struct Row {
        const char* name;
        int32_t readFailure;
        bool logged;
    };
    const Row rows[] = {{"read-back refused", kSyncErrBadArgument, true},
                        {"read-back not supported", kSyncErrNotSupported, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetDesktop();
        palmsim::WriteRegistryString(PALM_KEY_HOTSYNC, PALM_VALUE_BACKUP_CONDUIT, "Duskwater.dll");
        auto file = RecordDatabase("Plain", {{0, 1, BytesOf("p")}});
        WriteDatabase("plain.pdb", file);
        WriteDatabase("tool.prc", Tool(0));
        Fault("SyncReadOpenDbInfo", row.readFailure, 2);
        EXPECT_EQ(Sync(), 0);
        EXPECT_TRUE(OnHandheld("Plain"));
        EXPECT_EQ(Logged(22, "Unable to retrieve database info for Plain (" + std::to_string(row.readFailure) + ")"),
                  row.logged);
        // One entry per file when the read-back is refused; a handheld that does not support it is
        // no error, so nothing is logged.
        EXPECT_EQ(LogTexts(22).size(), row.logged ? 2u : 0u);
        EXPECT_TRUE(Logged(-1, "\t- Installed plain.pdb"));
        // Moved unstamped; its kind, and so its extension, from the file itself.
        EXPECT_TRUE(FilesIn(installFolder_).empty());
        EXPECT_EQ(FilesIn(backupFolder_), (std::vector<std::string>{"Plain.PDB", "Tool.PRC"}));
        // No stamp is written: with no figures from the handheld, the file moves with its bytes
        // unchanged.
        EXPECT_EQ(testkit::ReadFileBytes(backupFolder_ + "Plain.PDB"), Good(file));
    }
}

TEST_F(InstallFailure, HandheldsBeforeOsThreeGetThePlainClose) {
    for (uint16_t os : {2, 3}) {
        SCOPED_TRACE(os);
        setup_.handheld.osMajor = os;
        ResetDesktop();
        WriteDatabase("a.pdb", RecordDatabase("A", {{0, 1, BytesOf("a")}}));
        EXPECT_EQ(Sync(), 0);
        EXPECT_TRUE(OnHandheld("A"));
        // An operation with one file closes a database twice: after the install and after the
        // read-back. Below version 3 both use SyncCloseDatabase, giving 0 and 2; with version 3
        // the first uses SyncCloseDBEx, giving 1 and 1.
        EXPECT_EQ(CallsOf("SyncCloseDBEx").size(), os < 3 ? 0u : 1u);
        // The read-back always closes plainly.
        EXPECT_EQ(CallsOf("SyncCloseDatabase").size(), os < 3 ? 2u : 1u);
    }
}

TEST_F(InstallFailure, MalformedFilesAreRefusedAndTheRestInstalled) {
    auto good = palmdb::BuildDatabase(RecordDatabase("Rec", {{0, 1, BytesOf("abc")}, {0, 2, BytesOf("defg")}}));
    auto goodResource = palmdb::BuildDatabase(Tool(0));
    auto cut = [](const palmdb::Bytes& bytes, size_t size) { return std::string(bytes.begin(), bytes.begin() + size); };
    // Takes the image by value, so each patch starts from the intact file and changes one 32-bit
    // field.
    auto patched = [](palmdb::Bytes bytes, size_t at, uint32_t value) {
        palmdb::SetU32BE(bytes.data() + at, value);
        return std::string(bytes.begin(), bytes.end());
    };
    std::string noNul(good->begin(), good->end());
    // The name field is 32 bytes and must contain a terminator. Filling all 32 leaves none.
    std::fill(noNul.begin(), noNul.begin() + 32, 'N');
    struct Row {
        std::string bytes;
        const char* fileName;
        const char* message;  // %s: the path, or @: the database name
    };
    // Each file is refused on its own, so they share one operation.
    const Row rows[] = {
        {cut(*good, 40), "header-cut.pdb", "ERROR: reading file header for %s.  File may be corrupt."},
        {"", "empty.pdb", "ERROR: reading file header for %s.  File may be corrupt."},
        {noNul, "name-without-nul.pdb", "ERROR: reading file header for %s.  File may be corrupt."},
        {cut(*good, 78 + 12), "record-list-cut.pdb", "ERROR: while reading record header for @. File may be corrupt."},
        {cut(*goodResource, 78 + 5), "resource-list-cut.prc",
         "ERROR: while reading resource header for @. File may be corrupt."},
        {patched(*good, 78, 0x7FFFFFF0), "offset-past-end.pdb",
         "ERROR: while reading record header for @. File may be corrupt."},
        {patched(*good, 78 + 8, 78), "offsets-backwards.pdb",
         "ERROR: while reading record header for @. File may be corrupt."},
        {patched(*good, 52, 0xFFFFFF00), "appinfo-past-end.pdb",
         "ERROR: while reading record header for @. File may be corrupt."},
    };
    for (const Row& row : rows) WriteFile(installFolder_ + row.fileName, row.bytes);
    WriteDatabase("zgood.pdb", RecordDatabase("Good", {{0, 1, BytesOf("ok")}}));
    Sync();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        std::string message = row.message;
        if (auto at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, installFolder_ + row.fileName);
        // The name is read from the file's first 31 bytes, and c_str() ends it at the first NUL,
        // so the padding is dropped and "Rec" or "Tool" remains.
        if (auto at = message.find('@'); at != std::string::npos)
            message.replace(at, 1, std::string(row.bytes.c_str(), std::min<size_t>(row.bytes.size(), 31)).c_str());
        EXPECT_TRUE(Logged(22, message)) << message;
        EXPECT_TRUE(testkit::FileExists(installFolder_ + row.fileName)) << "kept for the next HotSync";
    }
    auto handheld = Handheld();
    ASSERT_EQ(handheld.size(), 1u);
    EXPECT_EQ(handheld[0].name, "Good");
    EXPECT_FALSE(testkit::FileExists(installFolder_ + "zgood.pdb"));
    EXPECT_EQ(Log().back().text, "Lodestow");
}

}  // namespace
}  // namespace conduit_test
