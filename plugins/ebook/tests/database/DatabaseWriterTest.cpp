// Record 0's directory from the record-group counts, its limits, and the
// Palm date arithmetic.
#include <gtest/gtest.h>

#include "ConvertDocument.h"
#include "HostCalls.h"
#include "LeaftonReader.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

// Each row can be checked by hand. 1905-03-01 lies 366 days of 1904 plus 59 days after the start,
// so 425 * 86400 + 1 = 36720001. The two rows around the leap day of 2000 lie 43201 seconds apart,
// twelve hours and one second, which holds only if February 29 is counted. From 1970 on the values
// pass 2^31 or come near it, so the result has to be unsigned.
TEST(ToPalmSeconds, CountsFrom1904WithEveryFourthYearALeapYear) {
    const struct {
        int y, mo, d, h, mi, s;
        std::uint32_t seconds;
    } cases[] = {{1904, 1, 1, 0, 0, 0, 0},
                 {1905, 3, 1, 0, 0, 1, 36720001},
                 {1970, 1, 1, 0, 0, 0, 2082844800u},
                 {2000, 2, 29, 23, 59, 59, 3034713599u},
                 {2000, 3, 1, 12, 0, 0, 3034756800u},
                 {2026, 12, 17, 5, 30, 0, 3880330200u}};
    for (const auto& c : cases)
        EXPECT_EQ(ToPalmSeconds(c.y, c.mo, c.d, c.h, c.mi, c.s), c.seconds) << c.y << "-" << c.mo << "-" << c.d;
}

// Registers the given number of extra records and reports the counts, as
// the HTML conversion will.
struct GroupWriter {
    // Static because Convert is reached through a plain function pointer that carries no object.
    // Both values outlive a conversion, so ConvertWithGroups sets them before each run.
    static inline RecordGroupCounts counts;
    static inline std::uint32_t records = 0;

    static int Convert(HtmlConversionContext& context, const char*) {
        const HostIoTable& host = *context.host;
        WriteAll(host, context.textStream, "text", 4);
        for (std::uint32_t i = 0; i < records; ++i) {
            // The start has to be taken before the record's bytes are appended. With two-byte
            // records, record i starts at 2 * i.
            std::int32_t start = SeekToEnd(host, context.recordDataStream);
            WriteHostU32(host, context.recordOffsetStream, static_cast<std::uint32_t>(start));
            std::uint8_t record[2];
            palmdb::SetU16BE(record, i);
            WriteAll(host, context.recordDataStream, record, sizeof record);
        }
        // The counts are passed on without being compared with the records written above, so a
        // test can claim thousands of records and register one.
        context.counts = counts;
        return kHtmlDone;
    }
};

// Runs one conversion with GroupWriter in place of the HTML conversion. The source is just "<p>",
// enough for the real isHtmlFile to choose the HTML path. The image converter is null, so the
// source must not be an image.
int ConvertWithGroups(TestHost& host, const RecordGroupCounts& counts, std::uint32_t records) {
    static const ContentConverters writer = {BuiltInConverters().isHtmlFile, &GroupWriter::Convert, nullptr};
    GroupWriter::counts = counts;
    GroupWriter::records = records;
    host.PutFile("mem:a.html", {'<', 'p', '>'});
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "mem:a.html";
    request.destinationPath = "mem:out";
    return ConvertDocument(request, host.Environment(&writer));
}

// Records 0 to 2 are record 0, one text block and one record for its group, so the running index
// starts at 3. Two style records move it to 5, one special name record to 6, three link records to
// 9, and so on until the images start at 13. The page count in field 36 is no record count and
// moves nothing.
TEST(FillDocumentHeader, NumbersTheGroupsInTheirOrder) {
    RecordGroupCounts counts;
    counts.styleRecords = 2;
    counts.specialNameRecords = 1;
    counts.linkRecords = 3;
    counts.objectRecords = 1;
    counts.pageCount = 4;
    counts.pageBoundRecords = 1;
    counts.globalListPresent = 1;
    counts.documentListPresent = 1;
    counts.imageRecords = 2;
    TestHost host;
    ASSERT_EQ(ConvertWithGroups(host, counts, 13), kEngineSuccess);
    LeaftonBook book = ReadLeaftonBook(host.File("mem:out"));
    ASSERT_EQ(book.records.size(), 3u + 13);
    const std::uint8_t* zero = book.recordZero.data();
    const struct {
        int field;
        int value;
    } fields[] = {{18, 3}, {20, 3}, {22, 2}, {46, 5},  {48, 1}, {24, 6}, {26, 3}, {28, 9},  {30, 1},
                  {38, 10}, {40, 1}, {42, 11}, {44, 12}, {50, 13}, {52, 2}, {36, 4}, {54, 0}};
    for (const auto& f : fields) EXPECT_EQ(palmdb::GetU16BE(zero + f.field), f.value) << "field " << f.field;
    // The counts above claim records 3 to 14. The thirteenth record belongs to no group but must
    // still be listed and intact.
    for (std::uint32_t i = 0; i < 13; ++i) EXPECT_EQ(book.records[3 + i], (Bytes{0, static_cast<std::uint8_t>(i)}));
    EXPECT_EQ(DecodeText(book.textRecords), "text");
}

// Enough records that their list entries take more than one run.
TEST(FillDocumentHeader, ListsEveryExtraRecordWhereItLies) {
    constexpr std::uint32_t kRecords = 1100;
    RecordGroupCounts counts;
    counts.linkRecords = kRecords;
    TestHost host;
    ASSERT_EQ(ConvertWithGroups(host, counts, kRecords), kEngineSuccess);
    LeaftonBook book = ReadLeaftonBook(host.File("mem:out"));
    ASSERT_EQ(book.records.size(), 3u + kRecords);
    for (std::uint32_t i = 0; i < kRecords; ++i) {
        Bytes expected(2);
        palmdb::SetU16BE(expected.data(), i);
        // Both bytes of the number matter here: record 1099 holds 0x04 0x4B. The assertion stops
        // at the first mismatch, so one shifted entry doesn't report a thousand failures.
        ASSERT_EQ(book.records[3 + i], expected) << "record " << i;
    }
}

TEST(FillDocumentHeader, RefusesCountsTheHandheldCannotAddress) {
    RecordGroupCounts tooMany;
    tooMany.linkRecords = 32765;  // with records 0-2 the running index reaches 32768
    RecordGroupCounts badPresence;
    badPresence.globalListPresent = 2;
    const struct {
        const char* name;
        RecordGroupCounts counts;
        std::uint32_t records;
    } cases[] = {{"running index 32768", tooMany, 1}, {"presence of 2", badPresence, 1}};
    for (const auto& c : cases) {
        TestHost host;
        EXPECT_EQ(ConvertWithGroups(host, c.counts, c.records), kEngineConversionFailed) << c.name;
        EXPECT_FALSE(host.Exists("mem:out")) << c.name;
    }
    // 3 + 32764 = 32767 still fits a signed 16-bit index. One record is registered here as in the
    // refused cases, so the claimed counts alone decide the outcome.
    RecordGroupCounts justBelow;
    justBelow.linkRecords = 32764;
    TestHost host;
    EXPECT_EQ(ConvertWithGroups(host, justBelow, 1), kEngineSuccess);
}

TEST(CountExtraRecords, RefusesMoreThan32767) {
    TestHost host;
    const HostIoTable& t = host.table();
    // The stream holds four bytes per record, so these lengths stand for an empty list, one
    // record, the last accepted count and the first refused one. Zero offsets do, since the test
    // looks at nothing but the count.
    for (std::uint32_t count : {0u, 1u, 32767u, 32768u}) {
        ScopedFile offsets(t, t.temporaryFile(t.userData));
        Bytes zeros(4 * count, 0);
        WriteAll(t, offsets.get(), zeros.data(), zeros.size());
        ExtraRecordCount got = CountExtraRecords(t, offsets.get());
        if (count <= kMaxExtraRecords) {
            EXPECT_EQ(got.result, kEngineSuccess);
            EXPECT_EQ(got.count, count);
        } else {
            EXPECT_EQ(got.result, kEngineConversionFailed);
        }
    }
}

}  // namespace
}  // namespace ebook::test
