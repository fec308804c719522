/*
 * Checks the settings helpers against the real registry of the current user. Values written
 * through the helpers are read back both by their own readers and by ReadRaw, which shows the
 * stored type and bytes; WriteRaw plants values the helpers did not write. The tests share the
 * same two key trees, so TearDown deletes both, and the tests that expect a missing key or value
 * depend on that.
 */
#include "AppRegistry.h"
#include "HotSyncKeys.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstring>

#include <string>

namespace {

struct RawValue {
    DWORD type = 0;
    std::string bytes;
    bool found = false;
};

// A missing key or value, or data of more than 1024 bytes, leaves found false. The bytes are kept
// at their stored size, including any NULs.
RawValue ReadRaw(const char* keyName, const char* name) {
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return value;
    }
    char data[1024];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
        value.found = true;
        value.bytes.assign(data, size);
    }
    RegCloseKey(key);
    return value;
}

// Creates the key if it is missing, which tests also use just to make a key exist. The size passed
// leaves out the string's NUL. A failed ASSERT here ends only this helper, not the test that
// called it.
void WriteRaw(const char* keyName, const char* name, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                             nullptr));
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

class AppRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\U.S. Robotics");
    }
};

TEST_F(AppRegistry, StringsRoundTripAsRegSz) {
    ASSERT_TRUE(WriteAppString("LastUser", "Ada Lovelace"));
    // The data is handed over without its NUL, but Windows itself adds one
    // when the byte after the data is a NUL, so only the type is checked.
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), ReadRaw("Software\\Lodestow", "LastUser").type);

    char buffer[256];
    // The filler makes a missing terminator show up in the string comparison.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(ReadAppString("LastUser", buffer));
    EXPECT_STREQ("Ada Lovelace", buffer);
}

TEST_F(AppRegistry, StringReadsStayInsideTheirBuffer) {
    struct Case {
        const char* name;
        size_t length;
        bool read;
        size_t readLength;
    } cases[] = {
        {"short", 5, true, 5},
        {"254 characters", 254, true, 254},
        {"longer values are not read", 300, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw("Software\\Lodestow", "LastInstallDir", std::string(c.length, 'd'));
        // Larger than the 256 bytes the reads are held to, so a write past that limit lands in the
        // filler and can be seen.
        char buffer[300];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c.read, ReadAppString("LastInstallDir", buffer));
        if (c.read) {
            EXPECT_EQ(std::string(c.readLength, 'd'), std::string(buffer));
        }
        // 254 characters and their NUL fill indexes 0 to 254, so index 255 must still hold the
        // filler, also after the refused read of 300.
        EXPECT_EQ('#', buffer[255]);
    }
}

TEST_F(AppRegistry, DwordsRoundTripAndMissingValuesAreNotRead) {
    DWORD value = 7;
    EXPECT_FALSE(ReadAppDword("X", &value));
    // A failed read must leave the caller's value alone, so defaults set beforehand survive.
    EXPECT_EQ(7u, value);
    char buffer[256];
    EXPECT_FALSE(ReadAppString("LastUser", buffer));

    // The high bit is set, so a value that is negative when taken as signed must come back
    // unchanged.
    ASSERT_TRUE(WriteAppDword("X", 0xFFFFFFF0u));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), ReadRaw("Software\\Lodestow", "X").type);
    ASSERT_TRUE(ReadAppDword("X", &value));
    EXPECT_EQ(0xFFFFFFF0u, value);
}

TEST_F(AppRegistry, UserIsMarkedOnlyWhereHotSyncManagerHasItsKey) {
    MarkUserForInstall(42);
    HKEY key = nullptr;
    // Marking must not create the key itself.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, PALM_KEY_HOTSYNC, 0, KEY_READ, &key));

    // Any value will do here: writing it creates the key that marking looks for.
    WriteRaw(PALM_KEY_HOTSYNC, "Other", "x");
    MarkUserForInstall(42);
    MarkUserForInstall(0xFFFFFFFEu);
    RawValue mark = ReadRaw(PALM_KEY_HOTSYNC, "Install42");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), mark.type);
    // A DWORD of 1 in little-endian order. The length 4 is given because the literal contains
    // NULs.
    EXPECT_EQ(std::string("\1\0\0\0", 4), mark.bytes);
    // The id is printed as a signed number: 0xFFFFFFFE becomes -2.
    EXPECT_TRUE(ReadRaw(PALM_KEY_HOTSYNC, "Install-2").found);
}

TEST_F(AppRegistry, InstallSubfolderIsReadFromTheConduitKey) {
    char buffer[260];
    DWORD length = sizeof buffer;
    EXPECT_EQ(nullptr, ReadInstallSubfolder(buffer, &length));

    WriteRaw(PALM_KEY_INSTALL_CONDUIT, "Directory", "Install");
    // The length goes in by pointer and may have been changed by the failed call, so it is set
    // again.
    length = sizeof buffer;
    // Success returns the caller's own buffer; a missing key gave null above.
    EXPECT_EQ(buffer, ReadInstallSubfolder(buffer, &length));
    EXPECT_STREQ("Install", buffer);
}

}  // namespace
