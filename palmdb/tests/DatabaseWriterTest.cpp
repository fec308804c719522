/*
 * Checks the bytes and offsets that the writer produces against values worked out by hand. Two
 * golden tests build a whole record and a whole resource database and compare complete files, so a
 * shifted field or a wrong offset shows up. The remaining tests call the layout step directly,
 * which lets them try sizes near 4 GB without allocating such blocks.
 */
#include "palmdb/DatabaseWriter.h"

#include <gtest/gtest.h>

namespace palmdb {
namespace {

// Spaces are skipped, so digits may be grouped by field in the tests. A byte is emitted at each
// second digit, and a single digit left at the end would be dropped.
Bytes Hex(const char* text) {
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        // Setting bit 0x20 folds upper case to lower, so both cases work: "4A" gives 4 * 16 + 10 =
        // 74.
        value = value * 16 + static_cast<unsigned>(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

// `prefix` followed by the bytes of each hex line.
Bytes Join(Bytes prefix, std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        Bytes part = Hex(line);
        prefix.insert(prefix.end(), part.begin(), part.end());
    }
    return prefix;
}

// The header and two 8-byte entries end at 78 + 16 = 94 and the 2-byte gap at 96, so AppInfo is at
// 0x60. Its two bytes put the records at 0x62 and 0x63. SortInfo is absent and its offset stays 0.
TEST(DatabaseWriter, RecordDatabaseGoldenBytes) {
    DatabaseContent c;
    c.header.name = "Db";
    c.header.attributes = kAttrBackup;
    c.header.version = 1;
    c.header.creationDate = 0x33332675;
    c.header.modificationDate = 0x33332675;
    c.header.type = FourCC("JbDb");
    c.header.creator = FourCC("JBas");
    c.header.appInfoOffset = 12345;  // computed, not copied
    c.header.recordCount = 99;       // computed, not copied
    c.gap = kJFileGap;
    c.appInfo = Hex("AA BB");
    c.records = {{0x40, 0x6F8000, Hex("01")}, {0x02, 0x000001, Hex("02 03")}};

    Bytes name = Hex("4462");
    name.resize(32, 0);
    Bytes expected = Join(name, {"0008 0001 33332675 33332675 00000000 00000000",
                                 "00000060 00000000 4A624462 4A426173 00000000 00000000 0002",
                                 // offsets after the list, the gap and AppInfo
                                 "00000062 40 6F8000  00000063 02 000001",
                                 "8C00 AABB 01 0203"});
    std::optional<Bytes> bytes = BuildDatabase(c);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, expected);
}

// Resource entries take 10 bytes, so the list ends at 98 and the default zero gap at 100, where
// SortInfo starts (0x64). The first resource is at 0x65, and the empty second one at 0x66, which
// is also the end of the file.
TEST(DatabaseWriter, ResourceDatabaseGoldenBytes) {
    DatabaseContent c;
    c.header.name = std::string(40, 'r');  // cut to 31 and a NUL
    c.header.attributes = kAttrResourceDb | kAttrResetAfterInstall;
    c.sortInfo = Hex("5A");
    c.resources = {{FourCC("tAIN"), 1000, Hex("41")}, {FourCC("code"), 0, {}}};

    Bytes name(31, 'r');
    name.push_back(0);
    Bytes expected = Join(name, {"0021 0000 00000000 00000000 00000000 00000000",
                                 "00000000 00000064 00000000 00000000 00000000 00000000 0002",
                                 "7441494E 03E8 00000065  636F6465 0000 00000066",
                                 "0000 5A 41"});
    std::optional<Bytes> bytes = BuildDatabase(c);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, expected);
}

TEST(DatabaseWriter, LayoutOfAnEmptyDatabaseIsHeaderAndGap) {
    std::optional<DatabaseLayout> layout = LayOutDatabase(false, 0, 0, {});
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->fileSize, 80u);
    EXPECT_EQ(layout->appInfoOffset, 0u);
    EXPECT_EQ(layout->sortInfoOffset, 0u);
}

TEST(DatabaseWriter, RefusesWhatCannotBeLaidOut) {
    DatabaseContent mixed;
    mixed.records = {{}};
    mixed.resources = {{}};
    EXPECT_FALSE(BuildDatabase(mixed)) << "both lists";

    DatabaseContent resourcesWithoutBit;
    resourcesWithoutBit.resources = {{}};
    EXPECT_FALSE(BuildDatabase(resourcesWithoutBit)) << "resources in a record database";

    EXPECT_FALSE(LayOutDatabase(false, 0, 0, std::vector<std::size_t>(65536, 0))) << "count over 16 bits";
    EXPECT_TRUE(LayOutDatabase(false, 0, 0, std::vector<std::size_t>(65535, 0))) << "count at 16 bits";
    EXPECT_FALSE(LayOutDatabase(false, 0xFFFFFFF0u, 0, {1, 1})) << "past 4 GB";
    // A plain sum would wrap here: 80 + SIZE_MAX comes to 79, which looks like a small valid file.
    EXPECT_FALSE(LayOutDatabase(false, 0, 0, {SIZE_MAX})) << "one huge entry";
    // The 80 bytes of header and gap bring this to 0xFFFFFFFF, the largest size 32 bits can hold.
    EXPECT_TRUE(LayOutDatabase(false, 0xFFFFFFFFu - 80, 0, {})) << "exactly 4 GB - 1";
}

}  // namespace
}  // namespace palmdb
