/*
 * Builds databases with the writer, reads them back through PalmDatabaseFile and checks both the
 * values and the refusals. The reader works in stages: ReadHeader, then ReadEntries with the size
 * limits, then the block reads, each of which reports kNotReady when an earlier stage is missing.
 * Most tests start from the same three-record sample, and the malformed cases patch single fields
 * in its bytes. Block sizes are not stored in the file but follow from neighbouring offsets, so
 * many cases turn on where the next block starts.
 */
#include "palmdb/PalmDatabaseFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "palmdb/DatabaseWriter.h"

namespace palmdb {
namespace {

// Tests that aren't about limits use these, which the sample stays well under.
constexpr ReadLimits kLimits{65505, kMaxEntryCount};

Bytes Text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

// The records cover the edges of the entry fields: flag and category together (0x40 | 3 = 0x43),
// an empty record in the middle, and the largest 24-bit id, 0xFFFFFF.
DatabaseContent SampleRecords() {
    DatabaseContent c;
    c.header.name = "Sample";
    c.header.attributes = kAttrBackup;
    c.header.version = 3;
    c.header.creationDate = 0x11223344;
    c.header.modificationDate = 0x55667788;
    c.header.lastBackupDate = 7;
    c.header.modificationNumber = 9;
    c.header.type = FourCC("DATA");
    c.header.creator = FourCC("abcd");
    c.header.uniqueIdSeed = 42;
    c.appInfo = Text("APPINFO");
    c.sortInfo = Text("SORT");
    c.records = {{0x40 | 3, 0x123456, Text("first")}, {0, 1, {}}, {0x0F, 0xFFFFFF, Text("last one")}};
    return c;
}

// Reads header and entries of `bytes`; the status of the first failing step.
ReadStatus ReadUpToEntries(const Bytes& bytes, const ReadLimits& limits = kLimits) {
    // ReadEntries runs only after a good header, so the result names the step that refused the
    // file.
    MemorySource source(bytes.data(), bytes.size());
    PalmDatabaseFile file(source);
    ReadStatus status = file.ReadHeader();
    return status != ReadStatus::kOk ? status : file.ReadEntries(limits);
}

// A round trip: what goes into BuildDatabase must come out of the reader unchanged, including the
// count, which the writer derives from the three records.
TEST(PalmDatabaseFile, ReadsEveryFieldAndBlockTheWriterLaidOut) {
    Bytes bytes = *BuildDatabase(SampleRecords());
    MemorySource source(bytes.data(), bytes.size());
    PalmDatabaseFile file(source);
    ASSERT_EQ(file.ReadHeader(), ReadStatus::kOk);
    ASSERT_EQ(file.ReadEntries(kLimits), ReadStatus::kOk);

    const PdbHeader& h = file.Header();
    EXPECT_EQ(h.name, "Sample");
    EXPECT_EQ(h.attributes, kAttrBackup);
    EXPECT_EQ(h.version, 3);
    EXPECT_EQ(h.creationDate, 0x11223344u);
    EXPECT_EQ(h.modificationDate, 0x55667788u);
    EXPECT_EQ(h.lastBackupDate, 7u);
    EXPECT_EQ(h.modificationNumber, 9u);
    EXPECT_EQ(h.type, FourCC("DATA"));
    EXPECT_EQ(h.creator, FourCC("abcd"));
    EXPECT_EQ(h.uniqueIdSeed, 42u);
    EXPECT_EQ(h.recordCount, 3);
    EXPECT_FALSE(file.IsResourceDatabase());

    ASSERT_EQ(file.EntryCount(), 3u);
    EXPECT_EQ(file.Records()[0].attributes, 0x43);
    EXPECT_EQ(file.Records()[0].uniqueId, 0x123456u);
    EXPECT_EQ(file.Records()[2].uniqueId, 0xFFFFFFu);

    // The AppInfo block stops where SortInfo begins; SortInfo is never read.
    Bytes block;
    ASSERT_TRUE(file.HasAppInfo());
    ASSERT_EQ(file.ReadAppInfo(block), ReadStatus::kOk);
    EXPECT_EQ(block, Text("APPINFO"));
    // The empty record shares offset 120 with the last one. It must read as a successful empty
    // block, not as an error.
    const char* expected[] = {"first", "", "last one"};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(file.ReadEntryData(i, block), ReadStatus::kOk);
        EXPECT_EQ(block, Text(expected[i])) << "record " << i;
    }
    // An index one past the last entry is refused with the same status as a read made too early.
    EXPECT_EQ(file.ReadEntryData(3, block), ReadStatus::kNotReady);
}

// AppInfo ends at the first of these that exists: SortInfo, the first entry, the end of the file.
// In the full sample that is 111 - 104 = 7. Without entries or SortInfo the block starts at 78 + 2
// = 80 and the file ends at 87, again 7 bytes.
TEST(PalmDatabaseFile, AppInfoSizeFollowsTheNextBlock) {
    struct Case {
        const char* name;
        bool withSort;
        bool withRecords;
        bool clearAppInfoOffset;
        bool hasAppInfo;
        std::uint32_t appInfoSize;
    };
    const Case cases[] = {
        {"ends at SortInfo", true, true, false, true, 7},
        {"ends at the first record", false, true, false, true, 7},
        {"runs to the end of a file without entries", false, false, false, true, 7},
        {"SortInfo alone in a file without entries", true, false, false, true, 7},
        {"offset 0 means none whatever SortInfo holds", true, true, true, false, 0},
    };
    for (const Case& c : cases) {
        DatabaseContent content = SampleRecords();
        if (!c.withSort) content.sortInfo.clear();
        if (!c.withRecords) content.records.clear();
        Bytes bytes = *BuildDatabase(content);
        // The AppInfo offset lies at byte 52 of the header. Zeroing it in the finished file leaves
        // the SortInfo offset set, a combination the writer doesn't produce from this content.
        if (c.clearAppInfoOffset) SetU32BE(bytes.data() + 52, 0);
        MemorySource source(bytes.data(), bytes.size());
        PalmDatabaseFile file(source);
        ASSERT_EQ(file.ReadHeader(), ReadStatus::kOk) << c.name;
        ASSERT_EQ(file.ReadEntries(kLimits), ReadStatus::kOk) << c.name;
        EXPECT_EQ(file.HasAppInfo(), c.hasAppInfo) << c.name;
        EXPECT_EQ(file.AppInfoSize(), c.appInfoSize) << c.name;
    }
}

// An entry's size is the distance to the next offset, or to the end of the file for the last one.
// An empty entry before a two-byte one gives equal offsets and the sizes 0 and 2. Equal offsets
// must therefore pass the check for decreasing ones, in both list formats.
TEST(PalmDatabaseFile, EntriesAtTheSameOffsetHaveSizeZero) {
    for (bool resources : {false, true}) {
        DatabaseContent c;
        c.header.name = "Same";
        if (resources) {
            c.header.attributes = kAttrResourceDb;
            c.resources = {{FourCC("code"), 0, {}}, {FourCC("code"), 1, Text("xy")}};
        } else {
            c.records = {{0, 0, {}}, {0, 0, Text("xy")}};
        }
        Bytes bytes = *BuildDatabase(c);
        MemorySource source(bytes.data(), bytes.size());
        PalmDatabaseFile file(source);
        ASSERT_EQ(file.ReadHeader(), ReadStatus::kOk);
        ASSERT_EQ(file.ReadEntries(kLimits), ReadStatus::kOk);
        EXPECT_EQ(file.IsResourceDatabase(), resources);
        EXPECT_EQ(file.EntryOffset(0), file.EntryOffset(1));
        EXPECT_EQ(file.EntrySize(0), 0u);
        EXPECT_EQ(file.EntrySize(1), 2u);
        if (resources) {
            EXPECT_EQ(file.Resources()[1].type, FourCC("code"));
            EXPECT_EQ(file.Resources()[1].id, 1);
        }
        // The buffer starts with one byte in it, so the test shows that reading an empty entry
        // clears old content.
        Bytes block{1};
        EXPECT_EQ(file.ReadEntryData(0, block), ReadStatus::kOk);
        EXPECT_TRUE(block.empty());
    }
}

// The name field is 32 bytes and needs a NUL somewhere in it. The cases put the NUL at the last
// position, in the middle and at the start.
TEST(PalmDatabaseFile, NameIsTakenUpToItsFirstNul) {
    struct Case {
        const char* name;
        Bytes field;  // the 32 name bytes
        std::string expected;
    };
    Bytes full31(31, 'n');
    full31.push_back(0);
    Bytes trailing = Text("abc");
    trailing.push_back(0);
    // Fills the field after the NUL with 'z', giving "abc", NUL and 28 bytes that must not reach
    // the name.
    trailing.resize(32, 'z');
    const Case cases[] = {
        {"31 characters and a NUL", full31, std::string(31, 'n')},
        {"bytes after the NUL ignored", trailing, "abc"},
        {"empty", Bytes(32, 0), ""},
    };
    for (const Case& c : cases) {
        Bytes bytes = *BuildDatabase(SampleRecords());
        // The name is the first field of the file, so copying 32 bytes to the start replaces just
        // that.
        std::copy(c.field.begin(), c.field.end(), bytes.begin());
        MemorySource source(bytes.data(), bytes.size());
        PalmDatabaseFile file(source);
        ASSERT_EQ(file.ReadHeader(), ReadStatus::kOk) << c.name;
        EXPECT_EQ(file.Header().name, c.expected) << c.name;
    }
}

// Each case damages a good file in one respect and names the status that must come back. The
// expected status also fixes the order of the checks: a count of 32768 in a 128-byte file would
// run past the end too, yet it must be reported as kTooManyEntries.
TEST(PalmDatabaseFile, RefusesMalformedFiles) {
    // Sample layout: header 78, three 8-byte entries, gap, AppInfo at 104
    // (7 bytes), SortInfo at 111 (4 bytes), records at 115, 120 and 120.
    struct Case {
        const char* name;
        // Edits the finished bytes in place. Cases that test a limit leave them alone and lower
        // the limit instead: a maximum of 7 refuses the 8-byte "last one" but still admits the
        // 7-byte AppInfo.
        std::function<void(Bytes&)> corrupt;
        ReadLimits limits;
        ReadStatus expected;
    };
    // Offsets patched here are header or list positions: 52 is the AppInfo offset, 56 the SortInfo
    // offset, 76 the count and 78 + 8 * i the offset of record i. In the smaller AppInfo case all
    // records move to 128, the end of the file, so they are empty and AppInfo's 7 bytes alone
    // exceed the limit of 6.
    const Case cases[] = {
        {"77-byte file", [](Bytes& b) { b.resize(77); }, kLimits, ReadStatus::kShortHeader},
        {"name without NUL", [](Bytes& b) { std::fill(b.begin(), b.begin() + 32, 'x'); }, kLimits,
         ReadStatus::kUnterminatedName},
        {"count over the limit", [](Bytes& b) { SetU16BE(&b[76], 32768); }, kLimits, ReadStatus::kTooManyEntries},
        {"count over a lower limit", [](Bytes&) {}, ReadLimits{65505, 2}, ReadStatus::kTooManyEntries},
        {"file ends inside the list", [](Bytes& b) { b.resize(78 + 8 + 5); }, kLimits,
         ReadStatus::kShortEntryList},
        {"decreasing record offsets", [](Bytes& b) { SetU32BE(&b[78 + 8], 116); SetU32BE(&b[78], 118); },
         kLimits, ReadStatus::kDecreasingOffsets},
        {"record offset past the end", [](Bytes& b) { SetU32BE(&b[78 + 16], 0xFFFFFFF0u); }, kLimits,
         ReadStatus::kOffsetPastEnd},
        {"SortInfo before AppInfo", [](Bytes& b) { SetU32BE(&b[56], 100); }, kLimits,
         ReadStatus::kDecreasingOffsets},
        {"first record before AppInfo", [](Bytes& b) { SetU32BE(&b[56], 0); SetU32BE(&b[78], 90); }, kLimits,
         ReadStatus::kDecreasingOffsets},
        {"AppInfo past the end", [](Bytes& b) { SetU32BE(&b[52], 0x80000000u); }, kLimits,
         ReadStatus::kOffsetPastEnd},
        {"SortInfo past the end", [](Bytes& b) { SetU32BE(&b[56], 0x80000000u); }, kLimits,
         ReadStatus::kOffsetPastEnd},
        {"record larger than the handheld's maximum", [](Bytes&) {}, ReadLimits{7, kMaxEntryCount},
         ReadStatus::kBlockTooLarge},
        {"AppInfo larger than the handheld's maximum",
         [](Bytes& b) { for (int i = 0; i < 3; ++i) SetU32BE(&b[78 + 8 * i], 128); }, ReadLimits{6, kMaxEntryCount},
         ReadStatus::kBlockTooLarge},
        {"AppInfo over 65535 bytes",
         [](Bytes& b) {
             // Without SortInfo the block runs to the first record.
             SetU32BE(&b[56], 0);
             b.resize(b.size() + 70000);
             // All records move to the new end at 128 + 70000 = 70128, which makes AppInfo 70128 -
             // 104 = 70024 bytes. The handheld's limit of 100000 would allow that, so the refusal
             // must come from the separate 65535-byte bound.
             for (int i = 0; i < 3; ++i) SetU32BE(&b[78 + 8 * i], static_cast<std::uint32_t>(b.size()));
         },
         ReadLimits{100000, kMaxEntryCount}, ReadStatus::kBlockTooLarge},
    };
    for (const Case& c : cases) {
        Bytes bytes = *BuildDatabase(SampleRecords());
        // The patches above use fixed positions. If the sample changed size they would hit other
        // fields, so this stops the test first: 120 + 8 = 128.
        ASSERT_EQ(bytes.size(), 128u);
        c.corrupt(bytes);
        EXPECT_EQ(ReadUpToEntries(bytes, c.limits), c.expected) << c.name;
    }
}

// A source that claims more bytes than it holds, as a file does that
// shrinks between sizing and reading.
class ShrunkSource : public MemorySource {
public:
    using MemorySource::MemorySource;
    // Ten bytes too many: offsets and sizes are checked against 138 while 128 can be read.
    std::optional<std::uint64_t> Size() override { return *MemorySource::Size() + 10; }
};

// The last record is taken to be 138 - 120 = 18 bytes long, but 8 are there, so its read comes up
// short. The first record ends at the next offset, inside the real data, and still reads.
TEST(PalmDatabaseFile, ShortBlockReadFailsTheBlockOnly) {
    Bytes bytes = *BuildDatabase(SampleRecords());
    ShrunkSource source(bytes.data(), bytes.size());
    PalmDatabaseFile file(source);
    ASSERT_EQ(file.ReadHeader(), ReadStatus::kOk);
    ASSERT_EQ(file.ReadEntries(kLimits), ReadStatus::kOk);
    Bytes block;
    EXPECT_EQ(file.ReadEntryData(0, block), ReadStatus::kOk);
    EXPECT_EQ(file.ReadEntryData(2, block), ReadStatus::kShortBlock);
    // A failed read must leave no partial data in the buffer.
    EXPECT_TRUE(block.empty());
}

// Walks the stages in the wrong order. ReadEntries needs the header, and after the header alone
// both block reads must still refuse, since no offsets have been checked yet.
TEST(PalmDatabaseFile, BlocksNeedTheEntriesReadFirst) {
    Bytes bytes = *BuildDatabase(SampleRecords());
    MemorySource source(bytes.data(), bytes.size());
    PalmDatabaseFile file(source);
    Bytes block;
    EXPECT_EQ(file.ReadEntries(kLimits), ReadStatus::kNotReady);
    ASSERT_EQ(file.ReadHeader(), ReadStatus::kOk);
    EXPECT_EQ(file.ReadAppInfo(block), ReadStatus::kNotReady);
    EXPECT_EQ(file.ReadEntryData(0, block), ReadStatus::kNotReady);
}

// The same reading steps over a C stream instead of memory.
TEST(PalmDatabaseFile, ReadsThroughAStdioStream) {
    Bytes bytes = *BuildDatabase(SampleRecords());
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
    // The stream still stands behind the last byte written and isn't rewound here, so the test
    // passes only if the source positions it before reading.
    StdioSource source(stream);
    PalmDatabaseFile file(source);
    ASSERT_EQ(file.ReadHeader(), ReadStatus::kOk);
    ASSERT_EQ(file.ReadEntries(kLimits), ReadStatus::kOk);
    Bytes block;
    ASSERT_EQ(file.ReadEntryData(2, block), ReadStatus::kOk);
    EXPECT_EQ(block, Text("last one"));
    // The stream has to stay open until the last block is read; closing it also deletes the
    // temporary file.
    std::fclose(stream);
}

}  // namespace
}  // namespace palmdb
