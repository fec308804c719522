// What the conduit does when the handheld or a file lets it down: resets,
// lost connections, full memory and malformed database files.
#include <algorithm>

#include "ConduitFixture.h"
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
        // The install's failure is not the result: the later passes find nothing.
        EXPECT_EQ(Sync(), 0);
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
    EXPECT_EQ(Sync(), 0x4003);
    EXPECT_TRUE(Logged(22, "ERROR: unable to signal device reset (16387)"));
    EXPECT_EQ(Log().back().text, "ERROR: unable to signal device reset (16387)");
}

TEST_F(InstallFailure, LostConnectionIsRetriedSevenTimesThenStopsTheInstall) {
    WriteDatabase("a.pdb", RecordDatabase("A", {{0, 1, BytesOf("a")}}));
    WriteDatabase("b.pdb", RecordDatabase("B", {{0, 1, BytesOf("b")}}));
    WriteDatabase("c.prc", Tool(0));
    Fault("SyncWriteResource", kSyncErrLostConnection, 7);

    EXPECT_EQ(Sync(), kSyncErrLostConnection);
    EXPECT_EQ(CallsOf("SyncWriteResource").size(), 7u);
    EXPECT_TRUE(CallsOf("SyncWriteRecord").empty()) << "no database after the fatal one";
    EXPECT_TRUE(Handheld().empty()) << "the half-built database is deleted";
    EXPECT_TRUE(Logged(22, "Connection to handheld may be lost"));
    EXPECT_TRUE(Logged(22, "Fatal error encountered while installing Tool (" + std::to_string(kSyncErrLostConnection) + ") - exiting."));
    EXPECT_EQ(FilesIn(installFolder_), (std::vector<std::string>{"a.pdb", "b.pdb", "c.prc"}));
}

TEST_F(InstallFailure, ConnectionBackWithinSevenTriesInstallsEverything) {
    WriteDatabase("a.pdb", RecordDatabase("A", {{0, 1, BytesOf("a")}, {0, 2, BytesOf("b")}}));
    Fault("SyncWriteRecord", kSyncErrLostConnection, 6);
    Fault("SyncCreateDatabase", kSyncErrLostConnection, 3);
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(CallsOf("SyncCreateDatabase").size(), 4u);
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

TEST_F(InstallFailure, MalformedFilesAreRefusedAndTheRestInstalled) {
    auto good = palmdb::BuildDatabase(RecordDatabase("Rec", {{0, 1, BytesOf("abc")}, {0, 2, BytesOf("defg")}}));
    auto goodResource = palmdb::BuildDatabase(Tool(0));
    auto cut = [](const palmdb::Bytes& bytes, size_t size) { return std::string(bytes.begin(), bytes.begin() + size); };
    auto patched = [](palmdb::Bytes bytes, size_t at, uint32_t value) {
        palmdb::SetU32BE(bytes.data() + at, value);
        return std::string(bytes.begin(), bytes.end());
    };
    std::string noNul(good->begin(), good->end());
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
