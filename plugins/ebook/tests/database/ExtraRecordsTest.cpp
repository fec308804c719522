// The style, object and page-bound writers: golden bytes for the edge
// cases of their formats, and the independent decoder's reading of them.
#include <gtest/gtest.h>

#include "DocumentBuilder.h"
#include "ExtraRecordDecoder.h"
#include "ExtraRecords.h"
#include "HostCalls.h"

namespace ebook::test {
namespace {

// The records one writer registers, read back from the two streams.
class Sink {
public:
    // Opens the two streams a writer fills, data and offsets, and a third that holds the writer's
    // input.
    Sink()
        : data_(host_.table(), host_.table().temporaryFile(host_.table().userData)),
          offsets_(host_.table(), host_.table().temporaryFile(host_.table().userData)),
          stream_(host_.table(), host_.table().temporaryFile(host_.table().userData)) {}

    // The handles are lent, not given away: the Sink still owns them and must outlive the writer's
    // call.
    RecordSink sink() { return {&host_.table(), data_.get(), offsets_.get()}; }
    HostFile* stream() { return stream_.get(); }
    TestHost& host() { return host_; }

    // An entry opens a run that lasts until the offset of the next entry. The last entry of a
    // stream therefore makes no run of its own and just closes the one before it.
    void PutStyle(std::uint32_t offset, const TextStyle& style) {
        std::uint8_t entry[kStyleEntrySize];
        EncodeStyleEntry(offset, style, entry);
        WriteAll(host_.table(), stream_.get(), entry, sizeof entry);
    }
    // The extra bytes, an image's source name, follow the entry directly. Their number must equal
    // the object's sourceLength, or the writer would take the next entry from the wrong place.
    void PutObject(const DocumentObject& object, const std::string& extra = "") {
        std::uint8_t entry[kObjectEntrySize];
        EncodeObject(object, entry);
        WriteAll(host_.table(), stream_.get(), entry, sizeof entry);
        WriteAll(host_.table(), stream_.get(), extra.data(), extra.size());
    }

    // Rebuilds the records from their starts alone: a record ends where the next begins, and the
    // last at the end of the data. Starts 0 and 18 in 30 bytes of data give records of 18 and 12
    // bytes.
    std::vector<Bytes> Records() {
        const HostIoTable& t = host_.table();
        std::int32_t dataLength = SeekToEnd(t, data_.get());
        std::int32_t count = SeekToEnd(t, offsets_.get()) / 4;
        std::vector<std::uint32_t> starts(static_cast<std::size_t>(count));
        // Nothing registered means no starts to read, and an empty vector may have no storage to
        // read into.
        if (count) ReadAt(t, offsets_.get(), 0, starts.data(), 4u * static_cast<std::size_t>(count));
        std::vector<Bytes> records;
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint32_t end = i + 1 < count ? starts[i + 1] : static_cast<std::uint32_t>(dataLength);
            Bytes record(end - starts[i]);
            ReadAt(t, data_.get(), starts[i], record.data(), record.size());
            records.push_back(record);
        }
        return records;
    }

private:
    // Declared before the files because members are built in order and destroyed in reverse: the
    // host must exist when they are opened and still be there when they are closed.
    TestHost host_;
    ScopedFile data_, offsets_, stream_;
};

// Differs from a default style by one bit of the attribute word, 0x23 against 0x03, so alternating
// the two shows a run that took its neighbour's style.
TextStyle Bold() {
    TextStyle s;
    s.bold = 1;
    return s;
}

// A negative width is a percentage and a positive one a plain length. The other defaults give the
// flag byte 0x02 for a full-width rule.
DocumentObject Rule(std::uint32_t at, std::int32_t width, std::int32_t alignment = 0, std::int32_t size = 2) {
    DocumentObject o;
    o.textOffset = at;
    o.kind = kObjectRule;
    o.ruleWidth = width;
    o.alignment = alignment;
    o.size = size;
    return o;
}

// Page ends share the object stream with rules and images. WritePageBounds collects them, while
// WriteObjectRecords leaves them out of its records.
DocumentObject End(std::uint32_t at) {
    DocumentObject o;
    o.textOffset = at;
    o.kind = kObjectDocumentEnd;
    return o;
}

TEST(StyleRecords, LongSpansAndFullRecords) {
    Sink s;
    s.PutStyle(0, TextStyle{});
    s.PutStyle(70000, TextStyle{});
    std::uint32_t count = 0;
    ASSERT_TRUE(WriteStyleRecords(s.sink(), s.stream(), count));
    ASSERT_EQ(count, 1u);
    // Run ends are stored as low halves, so the 70000-byte run is split at 65536. The record holds
    // the high halves 0 and 1, a count of 2, and then 0, 0 and 0x1170, where 65536 + 0x1170 =
    // 70000. Both parts keep the attribute word 3.
    const Bytes golden = {0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0x11, 0x70, 0, 3, 0, 3, 0, 0};
    std::vector<Bytes> records = s.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], golden);
    std::vector<DecodedRun> runs;
    EXPECT_EQ(DecodeStyleRecord(records[0], runs), "");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].end, 65536u);
    EXPECT_EQ(runs[1].end, 70000u);

    // 257 runs of 300 bytes: the second record starts from the first's end hi.
    Sink many;
    // The loop includes 257, which makes 258 entries, the last one closing run 257. A record takes
    // 256 runs, so one is left for the second.
    for (std::uint32_t i = 0; i <= 257; ++i) many.PutStyle(i * 300, i % 2 ? Bold() : TextStyle{});
    ASSERT_TRUE(WriteStyleRecords(many.sink(), many.stream(), count));
    // The count still held 1 from the first writer, so 2 shows that it is set afresh and not added
    // to.
    ASSERT_EQ(count, 2u);
    records = many.Records();
    EXPECT_EQ((records[0][2] << 8 | records[0][3]), 1);  // 256 * 300 = 76800
    EXPECT_EQ((records[1][0] << 8 | records[1][1]), 1);
    // The decoder appends to the vector, which lets several records build one list but calls for
    // clearing it between cases.
    runs.clear();
    for (const Bytes& r : records) EXPECT_EQ(DecodeStyleRecord(r, runs), "");
    ASSERT_EQ(runs.size(), 257u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].start, 300 * i);
        EXPECT_EQ(runs[i].end, 300 * (i + 1));
        EXPECT_EQ(runs[i].attributes, i % 2 ? 0x23 : 0x03);
    }

    // 600 entries of the style stream fill more than one block of its
    // reader: entries cut by a block's end read as whole ones.
    Sink across;
    // Alternating styles expose an entry put together wrongly at a block's end, even where its
    // offset happens to look right.
    for (std::uint32_t i = 0; i < 600; ++i) across.PutStyle(i * 10, i % 2 ? Bold() : TextStyle{});
    ASSERT_TRUE(WriteStyleRecords(across.sink(), across.stream(), count));
    runs.clear();
    for (const Bytes& r : across.Records()) EXPECT_EQ(DecodeStyleRecord(r, runs), "");
    ASSERT_EQ(runs.size(), 599u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].start, 10 * i);
        EXPECT_EQ(runs[i].attributes, i % 2 ? 0x23 : 0x03) << i;
    }
}

TEST(StyleRecords, AttributeAndExtensionWords) {
    TextStyle heading;
    heading.heading = 1;
    heading.bold = 1;
    heading.alignment = kAlignCentre;
    // A plain style gives 0x03 and bold adds 0x20. The heading and the centring make up the
    // remaining 0x1008.
    EXPECT_EQ(StyleAttributeWord(heading), 0x102B);
    TextStyle item;
    item.indent = 2;
    item.marker = 1;
    item.listType = kListSmallLetters;
    item.itemNumber = 3;
    // The high bit 0x8000 says that an extension word goes with the run. The list details are in
    // that word, not here.
    EXPECT_EQ(StyleAttributeWord(item), 0x8003);
    EXPECT_EQ(StyleExtensionWord(item), 0x0262);
    item.listType = 12;  // outside 0-7: written as a disc
    EXPECT_EQ(StyleExtensionWord(item), 0x0042);

    Sink s;
    s.PutStyle(0, heading);
    s.PutStyle(10, item);
    s.PutStyle(20, TextStyle{});
    std::uint32_t count = 0;
    ASSERT_TRUE(WriteStyleRecords(s.sink(), s.stream(), count));
    std::vector<DecodedRun> runs;
    EXPECT_EQ(DecodeStyleRecord(s.Records()[0], runs), "");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].attributes, 0x102B);
    // The item still has list type 12 when it is put into the stream, so the record carries the
    // disc form 0x0042 and not 0x0262.
    EXPECT_EQ(runs[1].extension, 0x0042);
}

TEST(ObjectRecords, RuleWidthsAndImageEntries) {
    Sink s;
    s.PutObject(Rule(0, -50));
    s.PutObject(Rule(1, -100));
    s.PutObject(Rule(2, -150));
    s.PutObject(Rule(3, 5000, 1, 20));
    s.PutObject(Rule(4, 0, 2, -1));
    s.PutObject(End(5));
    std::uint32_t count = 0;
    ASSERT_TRUE(WriteObjectRecords(s.sink(), s.stream(), count));
    ASSERT_EQ(count, 1u);
    // Bit 0x80 of a flag byte says that a width word follows. 50 percent needs one, 0x8032, but
    // 100 and 150 percent mean the full width and have none. 5000 is held at 0x0FFF, and width 0
    // keeps a word of 0. The low four bits are the size: 20 is held at 15, and -1 falls back to 2.
    // Alignments 1 and 2 set 0x20 and 0x40. The page end at 5 isn't counted.
    const Bytes golden = {0, 0, 0, 0, 0, 5,                        // hi, hi, count
                          0, 0, 0, 1, 0, 2, 0, 3, 0, 4,            // starts
                          1, 1, 1, 1, 1,                           // kinds
                          0x82, 0x02, 0x02, 0xAF, 0xC2,            // flags
                          0x80, 0x32, 0x0F, 0xFF, 0x00, 0x00};     // width words
    EXPECT_EQ(s.Records()[0], golden);

    Sink image;
    DocumentObject ref;
    ref.textOffset = 7;
    ref.kind = kObjectImageRef;
    ref.alignment = 2;
    ref.border = 2;
    ref.sourceLength = 5;
    ref.bitmapPosition = 300;
    ref.width = 20;
    ref.height = 10;
    ref.imageNumber = 0;
    // Five characters, as sourceLength says. The golden record has no trace of the name, so the
    // writer has to step over it.
    image.PutObject(ref, "a.gif");
    ASSERT_TRUE(WriteObjectRecords(image.sink(), image.stream(), count));
    // The word 12 after the flag byte is the place within the record where the four image words
    // start. The decoder follows it to read 8, 20, 10 and 0.
    const Bytes imageGolden = {0, 0, 0, 0, 0, 1, 0, 7, 3, 0x8A, 0, 12, 0, 8, 0, 20, 0, 10, 0, 0};
    ASSERT_EQ(image.Records().size(), 1u);
    EXPECT_EQ(image.Records()[0], imageGolden);
    std::vector<DecodedObject> objects;
    EXPECT_EQ(DecodeObjectRecord(image.Records()[0], objects), "");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].image, (std::vector<std::uint16_t>{8, 20, 10, 0}));
}

// Fillers count from the last object the record holds: a reference left
// out (no image was made) is no position a reader sees.
TEST(ObjectRecords, FillersBridgeLongGaps) {
    Sink s;
    s.PutObject(Rule(0, -100));
    DocumentObject missing;
    missing.textOffset = 100000;
    missing.kind = kObjectImageRef;
    missing.sourceLength = 3;
    s.PutObject(missing, "x.j");
    // From the rule at 0, fillers of kind 0 come every 65536 bytes, at 65536 and 131072, until the
    // next object is near enough. Had the missing image at 100000 counted, the filler at 131072
    // would not be needed.
    s.PutObject(Rule(150000, -100));
    // Counting starts again at the last real object: 150000 + 65536 = 215536, then 281072 and
    // 346608, which leaves a gap of 3392.
    s.PutObject(Rule(350000, -100));
    std::uint32_t count = 0;
    ASSERT_TRUE(WriteObjectRecords(s.sink(), s.stream(), count));
    std::vector<DecodedObject> objects;
    ASSERT_EQ(DecodeObjectRecord(s.Records()[0], objects), "");
    std::vector<std::pair<std::uint32_t, int>> seen;
    for (const auto& o : objects) seen.emplace_back(o.start, o.kind);
    const std::vector<std::pair<std::uint32_t, int>> expected = {
        {0, 1}, {65536, 0}, {131072, 0}, {150000, 1}, {215536, 0}, {281072, 0}, {346608, 0}, {350000, 1}};
    EXPECT_EQ(seen, expected);
}

// A book of one page gets its page count but no record, and a repeated end makes no second page.
// In the escape case 1000 is written twice. Equal ends are dropped, so the repetition can't be a
// real end and announces a full 32-bit one, 0x00011170 = 70000.
TEST(PageBounds, EndsEscapesAndSinglePages) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> ends;
        std::uint32_t pages;
        std::vector<Bytes> records;
    } cases[] = {
        {"one page", {1000}, 1, {}},
        {"equal ends once", {1000, 1000}, 1, {}},
        {"escape", {1000, 70000}, 2, {{0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 0x03, 0xE8, 0x03, 0xE8, 0, 1, 0x11, 0x70}}},
        {"no pages", {}, 0, {}},
    };
    for (const auto& c : cases) {
        Sink s;
        for (std::uint32_t end : c.ends) s.PutObject(End(end));
        // A rule among the page ends has to be ignored. Its offset 5 lies before all of them, so
        // taking it for an end would change the result.
        s.PutObject(Rule(5, -100));
        std::uint32_t pages = 0, records = 0;
        ASSERT_TRUE(WritePageBounds(s.sink(), s.stream(), pages, records)) << c.name;
        EXPECT_EQ(pages, c.pages) << c.name;
        EXPECT_EQ(s.Records(), c.records) << c.name;
        std::vector<std::uint32_t> decoded;
        for (const Bytes& r : s.Records()) EXPECT_EQ(DecodePageBoundRecord(r, decoded), "") << c.name;
        // A single page leaves no record to decode, so there the ends can't be compared.
        if (!c.records.empty()) {
            EXPECT_EQ(decoded, c.ends) << c.name;
        }
    }

    Sink many;
    std::vector<std::uint32_t> ends;
    // The ends run up to 600000 and pass several multiples of 65536, so they need escapes as well
    // as more than one record.
    for (std::uint32_t i = 1; i <= 600; ++i) ends.push_back(i * 1000);
    for (std::uint32_t end : ends) many.PutObject(End(end));
    std::uint32_t pages = 0, records = 0;
    ASSERT_TRUE(WritePageBounds(many.sink(), many.stream(), pages, records));
    EXPECT_EQ(pages, 600u);
    EXPECT_EQ(records, 3u);
    std::vector<std::uint32_t> decoded;
    for (const Bytes& r : many.Records()) EXPECT_EQ(DecodePageBoundRecord(r, decoded), "");
    EXPECT_EQ(decoded, ends);
}

TEST(ExtraRecordWriters, FailedReadsAndWritesFail) {
    // Each writer's record registration: the offset, then the bytes.
    for (int writer = 0; writer < 3; ++writer) {
        // Rounds 1 and 2 fail the first and second write of the writer under test, round 3 its
        // first read. The Put calls have already used up writes on the same host, so the failing
        // call is given as the calls so far plus the wanted number.
        for (int at = 1; at <= 3; ++at) {
            Sink s;
            if (writer == 0) {
                s.PutStyle(0, Bold());
                s.PutStyle(100, TextStyle{});
            } else {
                s.PutObject(Rule(3, -100));
                // Two different ends are needed: with one page WritePageBounds would write no
                // record, and there would be no write to fail.
                s.PutObject(End(100));
                s.PutObject(End(200));
            }
            (at == 3 ? s.host().faults.read : s.host().faults.write) =
                (at == 3 ? s.host().calls.read : s.host().calls.write) + (at == 3 ? 1 : at);
            std::uint32_t count = 0, pages = 0;
            bool ok = writer == 0   ? WriteStyleRecords(s.sink(), s.stream(), count)
                      : writer == 1 ? WriteObjectRecords(s.sink(), s.stream(), count)
                                    : WritePageBounds(s.sink(), s.stream(), pages, count);
            EXPECT_FALSE(ok) << writer << " " << at;
        }
    }
}

}  // namespace
}  // namespace ebook::test
