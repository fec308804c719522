// The simulated handheld through the Sync Manager calls, bound by ordinal and
// name through our import library as the conduit binds them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "HandheldStore.h"
#include "SimControl.h"
#include "SyncManager.h"
#include "TempFolder.h"

namespace {

using namespace palmsim;

// The first character lands in the highest byte, so "DATA" becomes 0x44415441. The array reference
// takes exactly four characters and the NUL; any other length does not compile. The uint8_t casts
// keep a negative char from spreading its sign into the higher bytes.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
}

// A handheld of its own per test, through the environment, so these tests
// need no registry.
class Handheld : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable, the folder and the settings are all in place before the conduit registers,
        // so its calls meet this test's handheld from the start.
        SetEnvironmentVariableA(kSimFolderVariable, folder_.Path().c_str());
        CreateDirectoryA(HandheldFolder(folder_.Path()).c_str(), nullptr);
        HandheldSettings settings;
        // This is 65536 bytes, little enough for a test to fill with a few records of 20000 bytes.
        settings.totalRam = 64 * 1024;
        // A fixed clock lets the tests compare creation and modification dates exactly.
        settings.clock = 1000000000;
        ASSERT_TRUE(SaveSettings(folder_ / kSettingsFileName, settings));
        ASSERT_EQ(kSyncOk, SyncRegisterConduit(&conduit_));
    }
    void TearDown() override {
        SyncUnregisterConduit(conduit_);
        // A null value deletes the variable, so later tests in the same process do not inherit a
        // folder that is about to go away.
        SetEnvironmentVariableA(kSimFolderVariable, nullptr);
    }

    // Returns the handle from the request, which the caller must close after a success. A result
    // other than the expected one is recorded without stopping the test.
    uint8_t Create(const char* name, uint16_t flags, int32_t expected = kSyncOk) {
        SyncCreateDbRequest request{};
        // The copy brings no NUL of its own. A shorter name is ended by the zeroed request, while
        // one that fills the field has no end mark, which the test of name lengths uses.
        std::memcpy(request.name, name, std::min(std::strlen(name), sizeof(request.name)));
        request.creator = FourCC("LsTs");
        request.type = FourCC("DATA");
        request.flags = flags;
        request.version = 3;
        EXPECT_EQ(expected, SyncCreateDatabase(&request)) << name;
        return request.handle;
    }

    // The record only points at the text's bytes, so data has to live until the call returns. A
    // uniqueId of 0 leaves the choice of an id to the handheld.
    int32_t WriteRecord(uint8_t handle, uint32_t uniqueId, const std::string& data) {
        SyncRecordWrite record{};
        record.handle = handle;
        record.uniqueId = uniqueId;
        record.attributes = 0x40;
        record.category = 2;
        record.size = static_cast<uint32_t>(data.size());
        record.data = reinterpret_cast<const uint8_t*>(data.data());
        return SyncWriteRecord(&record);
    }

    testkit::TempFolder folder_;
    uint32_t conduit_ = 0;
};

TEST_F(Handheld, RecordDatabaseRoundTripsAndTakesMemory) {
    HandheldCardInfo card{};
    ASSERT_EQ(kSyncOk, SyncReadSingleCardInfo(&card));
    EXPECT_EQ(64u * 1024, card.totalRam);
    uint32_t freeBefore = card.freeRam;
    EXPECT_EQ(64u * 1024, freeBefore);

    uint8_t handle = Create("Memo Pad/2.0", 0x0008);
    SyncAppInfoBlock appInfo{5, 5, reinterpret_cast<const uint8_t*>("\x01\x02\x03\x04\x05")};
    ASSERT_EQ(kSyncOk, SyncWriteAppInfoBlock(handle, &appInfo));
    ASSERT_EQ(kSyncOk, WriteRecord(handle, 0x123456, "first"));
    ASSERT_EQ(kSyncOk, WriteRecord(handle, 0, std::string(3000, 'x')));
    ASSERT_EQ(kSyncOk, WriteRecord(handle, 0x000777, ""));
    ASSERT_EQ(kSyncOk, SyncReadSingleCardInfo(&card));
    // The large record alone takes 3000 bytes; the application info and the other records must be
    // charged as well, so the drop has to be greater.
    EXPECT_LT(card.freeRam, freeBefore - 3000);
    ASSERT_EQ(kSyncOk, SyncCloseDatabase(handle));

    std::vector<HandheldDatabase> dbs = ReadHandheld(folder_.Path());
    ASSERT_EQ(1u, dbs.size());
    const HandheldDatabase& db = dbs[0];
    EXPECT_EQ("Memo Pad/2.0", db.name);
    EXPECT_EQ(FourCC("DATA"), db.type);
    EXPECT_EQ(FourCC("LsTs"), db.creator);
    EXPECT_EQ(0x0008, db.attributes);
    EXPECT_EQ(3, db.version);
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05"), std::string(db.appInfo.begin(), db.appInfo.end()));
    ASSERT_EQ(3u, db.entries.size());
    EXPECT_EQ(0x123456u, db.entries[0].uniqueId);
    EXPECT_EQ(0x40, db.entries[0].attributes);
    EXPECT_EQ(2, db.entries[0].category);
    EXPECT_EQ("first", std::string(db.entries[0].data.begin(), db.entries[0].data.end()));
    EXPECT_NE(0u, db.entries[1].uniqueId);  // assigned by the handheld
    EXPECT_EQ(3000u, db.entries[1].data.size());
    EXPECT_TRUE(db.entries[2].data.empty());
    // The memory worked out from the folder must agree with what the card information reported
    // before the database was closed.
    EXPECT_EQ(card.freeRam, FreeMemory(folder_.Path()));

    // Read back through the information call, as the installer does.
    uint8_t open = 0;
    ASSERT_EQ(kSyncOk, SyncOpenDatabase("Memo Pad/2.0", 0, &open, kSyncOpenMode));
    SyncDbInfoRequest request{kSyncOpenMode, open};
    HandheldDbInfo info{};
    ASSERT_EQ(kSyncOk, SyncReadOpenDbInfo(&request, &info));
    EXPECT_STREQ("Memo Pad/2.0", info.name);
    EXPECT_EQ(0x0008, info.attributes);
    EXPECT_EQ(3, info.version);
    // The application info block counts as one write and the three records as three; closing and
    // opening again add nothing.
    EXPECT_EQ(4u, info.modificationNumber);  // four writes
    EXPECT_EQ(1000000000u, info.creationDate);
    EXPECT_EQ(1000000000u, info.modificationDate);
    EXPECT_EQ(3, info.recordCount);
    // An open database cannot be deleted. The same call succeeds below once the handle is closed.
    EXPECT_EQ(kSyncErrCannotDelete, SyncDeleteDatabase("Memo Pad/2.0", 0));
    ASSERT_EQ(kSyncOk, SyncCloseDBEx(open, kSyncOpenMode));
    ASSERT_EQ(kSyncOk, SyncDeleteDatabase("Memo Pad/2.0", 0));
    EXPECT_TRUE(ReadHandheld(folder_.Path()).empty());
    EXPECT_EQ(64u * 1024, FreeMemory(folder_.Path()));
}

TEST_F(Handheld, ResourceDatabaseRoundTrips) {
    uint8_t handle = Create("Lodestow App", kDbAttrResource | 0x0020);
    SyncResourceWrite resource{};
    resource.handle = handle;
    resource.type = FourCC("code");
    resource.id = 1;
    resource.size = 4;
    resource.data = reinterpret_cast<const uint8_t*>("\xDE\xAD\xBE\xEF");
    ASSERT_EQ(kSyncOk, SyncWriteResource(&resource));
    // The kind of the database decides which write is allowed: a record is refused here, and the
    // handle still closes normally afterwards.
    EXPECT_EQ(kSyncErrWrongDbKind, WriteRecord(handle, 1, "no"));
    ASSERT_EQ(kSyncOk, SyncCloseDatabase(handle));

    std::vector<HandheldDatabase> dbs = ReadHandheld(folder_.Path());
    ASSERT_EQ(1u, dbs.size());
    EXPECT_TRUE(dbs[0].IsResource());
    ASSERT_EQ(1u, dbs[0].entries.size());
    EXPECT_EQ(FourCC("code"), dbs[0].entries[0].type);
    EXPECT_EQ(1, dbs[0].entries[0].id);
    EXPECT_EQ(4u, dbs[0].entries[0].data.size());
    // The description gives the resource's type, id and size, followed by its bytes in lower-case
    // hex.
    EXPECT_NE(std::string::npos, DescribeHandheld(folder_.Path(), true).find("resource code 1 size=4 deadbeef"));
}

TEST_F(Handheld, RefusesWhatARealHandheldWould) {
    uint8_t handle = Create("Taken", 0);
    SyncCloseDatabase(handle);
    // Closing the first database does not free its name, so a second one with the same name is
    // refused.
    Create("Taken", 0, kSyncErrNameExists);
    // The limit lies between these two names: 31 characters are accepted and 32 are refused.
    SyncCloseDatabase(Create("Thirty-one characters long name", 0));
    Create("Thirty-two characters long names", 0, kSyncErrBadArgument);
    uint8_t out = 0;
    EXPECT_EQ(kSyncErrNotFound, SyncOpenDatabase("Missing", 0, &out, kSyncOpenMode));
    EXPECT_EQ(kSyncErrNotFound, SyncDeleteDatabase("Missing", 0));
    EXPECT_EQ(kSyncErrBadHandle, SyncCloseDatabase(200));

    // Larger than the maximum record size, and more than the free memory.
    handle = Create("Big", 0);
    EXPECT_EQ(kSyncErrTooLarge, WriteRecord(handle, 0, std::string(65506, 'b')));
    // Three records take 60000 of the 65536 bytes, which leaves at most 5536, so the fourth cannot
    // fit.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(kSyncOk, WriteRecord(handle, 0, std::string(20000, 'b')));
    EXPECT_EQ(kSyncErrStorageFull, WriteRecord(handle, 0, std::string(20000, 'b')));
    SyncCloseDatabase(handle);
    HandheldSettings settings = ReadHandheldSettings(folder_.Path());
    // Taking the free bytes off the total leaves none free, so not even an empty database can be
    // made. That gives kSyncErrNoMemory, where a record that does not fit gives
    // kSyncErrStorageFull.
    settings.totalRam -= FreeMemory(folder_.Path());
    ASSERT_TRUE(SaveSettings(folder_ / kSettingsFileName, settings));
    Create("No room", 0, kSyncErrNoMemory);
}

TEST_F(Handheld, ScriptedFaultsFireAfterTheirDelayForTheirCount) {
    // The count is 2 and the delay 1: the first create passes, the next two fail and the fourth
    // passes again.
    ASSERT_TRUE(ScriptFault({"SyncCreateDatabase", kSyncErrLostConnection, 2, 1}, folder_.Path()));
    // The command-line tool scripts the same (the simulation folder reaches it through the environment).
    ASSERT_EQ(0u, RunProgram("\"" + BinPath("palmsim.exe") + "\" fault SyncDeleteDatabase 0x400E 1"));
    SyncCloseDatabase(Create("One", 0));
    Create("Two", 0, kSyncErrLostConnection);
    Create("Two", 0, kSyncErrLostConnection);
    // This succeeds only if the two scripted failures left no database called "Two" behind.
    SyncCloseDatabase(Create("Two", 0));
    // The fault scripted by the tool has no delay and a count of 1, so the first delete fails and
    // the second goes through.
    EXPECT_EQ(kSyncErrCannotDelete, SyncDeleteDatabase("One", 0));
    EXPECT_EQ(kSyncOk, SyncDeleteDatabase("One", 0));
    EXPECT_EQ(1u, ReadHandheld(folder_.Path()).size());

    std::vector<std::string> trace = ReadTrace(folder_.Path());
    int scripted = 0;
    for (const std::string& line : trace) scripted += line.find("(scripted)") != std::string::npos;
    // Two failed creates and one failed delete make three marked lines.
    EXPECT_EQ(3, scripted);
}

TEST_F(Handheld, SettingsGiveVersionRecordSizeAndCountResets) {
    HandheldSettings settings = ReadHandheldSettings(folder_.Path());
    settings.osMajor = 2;
    settings.osMinor = 1;
    settings.maxRecordSize = 4000;
    ASSERT_TRUE(SaveSettings(folder_ / kSettingsFileName, settings));
    // The major version is in the low word and the minor in the high word, so 2.1 reads as
    // 0x00010002.
    EXPECT_EQ(0x00010002, SyncGetHHOSVersion(nullptr));
    uint32_t size = 0;
    ASSERT_EQ(kSyncOk, SyncMaxRemoteRecSize(&size));
    EXPECT_EQ(4000u, size);
    uint8_t handle = Create("Old", 0);
    // A handheld of version 2.1 does not know this call. The refusal leaves the handle open, so
    // the plain close after it still works.
    EXPECT_EQ(kSyncErrNotSupported, SyncCloseDBEx(handle, kSyncOpenMode));
    EXPECT_EQ(kSyncOk, SyncCloseDatabase(handle));
    ASSERT_EQ(kSyncOk, SyncRebootSystem());
    ASSERT_EQ(kSyncOk, SyncRebootSystem());
    EXPECT_EQ(2u, ReadHandheldSettings(folder_.Path()).resets);
    // The handheld stores the high byte first and the PC the low byte first, so converting either
    // way reverses the bytes.
    EXPECT_EQ(0x3412, SyncHHToHostWord(0x1234));
    EXPECT_EQ(0x78563412u, SyncHostToHHDWord(0x12345678));
}

TEST_F(Handheld, CallsNeedARegisteredConduit) {
    SyncUnregisterConduit(conduit_);
    // With the id cleared, TearDown does not unregister the old one a second time.
    conduit_ = 0;
    uint32_t size = 0;
    EXPECT_EQ(kSyncErrNotRegistered, SyncMaxRemoteRecSize(&size));
    // Yielding is accepted without a registration, unlike the call above.
    EXPECT_EQ(kSyncOk, SyncYieldCycles(1));
}

TEST(HandheldFormat, RefusesEveryTruncatedFile) {
    HandheldDatabase db;
    db.name = "Cut";
    db.appInfo = {1, 2, 3};
    HandheldEntry entry;
    entry.data = {9, 8, 7, 6};
    db.entries = {entry, entry};
    Bytes bytes = SerializeDatabase(db);
    // The full file has to parse first, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(ParseDatabase(bytes));
    // Each shorter length is tried, from the empty file to one byte missing, so cuts fall inside
    // the header, the application info and both entries.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(ParseDatabase(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size))))
            << size;
    // One byte too many is refused as well: the parser must use up the file exactly.
    bytes.push_back(0);
    EXPECT_FALSE(ParseDatabase(bytes));
}

}  // namespace
