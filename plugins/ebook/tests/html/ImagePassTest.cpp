// The image pass over an object stream built by hand the way the document
// builder lays it out: duplicates merged, unusable images left out, the
// image cap, cancels, write failures, and the image records written after.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "HostCalls.h"
#include "ImageConversion.h"
#include "ImageFixtures.h"
#include "ImagePass.h"
#include "ExtraRecords.h"
#include "LeaftonReader.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

// Puts four bytes together with the lowest first, so 2A 01 00 00 reads as 298. The top byte is
// widened to unsigned before its shift, because shifting a promoted int by 24 would run into the
// sign bit for values from 0x80. Nothing checks the range: at + 3 must lie inside b.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// The source page and its images live on the test host's memory drive M:.
constexpr const char* kSourcePage = "M:\\site\\page.htm";

// Sets up just what ConvertImageReferences needs, a builder with an object stream and a context
// with one open request, so a test can queue entries, run the pass and read the stream back
// without parsing HTML.
struct PassBench {
    PassBench() : builder(host.table()) {
        const HostIoTable& t = host.table();
        EXPECT_TRUE(InitBuilder(b(), t, nullptr));
        b().objectStream = t.temporaryFile(t.userData);
        request.host = &t;
        request.sourcePath = kSourcePage;
        context.openDocument = &OpenLinkedDocument;
        context.closeDocument = &CloseLinkedDocument;
        context.documents = {&request, nullptr, nullptr};
        context.host = &t;
        // Taken last, after InitBuilder has allocated its own blocks. Tests compare liveBlocks
        // with this figure once the pass has ended, so any block the pass took and kept shows up
        // as a difference.
        builderBlocks = host.liveBlocks;
    }
    ~PassBench() {
        const HostIoTable& t = host.table();
        // The text and style streams are null unless OpenTextStreams ran, hence the check. The
        // destructor body runs before the members are destroyed, so the host's table is still
        // there to close them with.
        for (HostFile* f : {b().objectStream, b().textStream, b().styleStream})
            if (f) t.close(t.userData, f);
    }
    DocumentBuilder& b() { return *builder.get(); }
    // For steps that write text and styles as well.
    void OpenTextStreams() {
        const HostIoTable& t = host.table();
        b().textStream = t.temporaryFile(t.userData);
        b().styleStream = t.temporaryFile(t.userData);
    }

    // An entry of another kind (a rule) between the references.
    void AddRule() { EXPECT_TRUE(AddRuleEntry(b(), 0, 0, 0, 2, 100)); }
    // Gives back the offset at which the new entry starts, so the stream's end has to be read
    // before the entry is added. Tests use that offset both to find the entry again and as the
    // value expected in the source field of later duplicates.
    std::uint32_t AddImage(const std::string& url) {
        const std::uint32_t at = b().objectStreamEnd;
        EXPECT_TRUE(AddImageRefEntry(b(), 0, 0, 0, url.c_str()));
        return at;
    }
    // Entries may still sit in the builder's buffer, so they are flushed before the file is read.
    // objectStreamEnd gives the length, which covers the references and whatever bitmap objects
    // the pass has appended.
    Bytes Stream() {
        EXPECT_TRUE(FlushObjects(b()));
        Bytes bytes(b().objectStreamEnd);
        EXPECT_TRUE(ReadAt(host.table(), b().objectStream, 0, bytes.data(), bytes.size()));
        return bytes;
    }
    int Run() { return ConvertImageReferences(context, b()); }
    // A fixture image copied to the memory drive; its path there.
    std::string PutImage(const std::string& name, const std::string& fixture) {
        // The returned path serves directly as the URL of a reference, since these tests hand the
        // pass addresses that are already resolved.
        const std::string path = std::string("M:\\site\\") + name;
        host.PutFile(path, ReadDiskFile(ImageFixture(fixture)));
        return path;
    }

    // Declared before builder on purpose: members are built in this order, and the builder is
    // constructed from host.table(). Destruction runs the other way round, so the host outlives
    // the builder.
    TestHost host;
    ScopedBuilder builder;
    ConversionRequest request;
    HtmlConversionContext context{};
    int builderBlocks = 0;  // the builder and its style stack
};

// The fields of an image reference that the pass fills in. imageData is the stream offset of the
// bitmap's bytes, or 0 for none; source is the offset of the first reference to the same URL, or
// -1 when there is none, which is why it is signed.
struct Reference {
    std::uint32_t imageData, bitmapSize;
    std::uint16_t width, height, number;
    std::int32_t source;
};
// Picks the fields out by their byte offsets from the start of the entry, so a change to the
// entry's layout must be followed here. Bytes 38 and 39 are passed over. The whole entry must lie
// within the stream.
Reference ReferenceAt(const Bytes& stream, std::uint32_t at) {
    return {Le32(stream, at + 24), Le32(stream, at + 28), Le16(stream, at + 32), Le16(stream, at + 34),
            Le16(stream, at + 36), static_cast<std::int32_t>(Le32(stream, at + 40))};
}

// Mixes two usable images, repeats of the first and six references that give no image, then
// follows the outcome through the object stream, the stage reports, the image records and the
// object records.
TEST(ImagePass, EachUrlIsConvertedOnceAndUnusableImagesAreLeftOut) {
    PassBench bench;
    const std::string bmp = bench.PutImage("a.bmp", "pal8.bmp"), gif = bench.PutImage("b.gif", "plain.gif");
    const std::string png = "M:\\site\\c.png";
    // A PNG signature and the start of its header chunk, cut off after two bytes of data. The file
    // exists and opens, so it counts among the opened images below, yet it yields no bitmap.
    bench.host.PutFile(png, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0});
    const std::uint32_t a1 = bench.AddImage(bmp);
    bench.AddRule();
    const std::uint32_t g1 = bench.AddImage(gif);
    const std::uint32_t a2 = bench.AddImage(bmp);
    const std::uint32_t missing = bench.AddImage("M:\\site\\no-such-image.gif");
    const std::uint32_t notImage = bench.AddImage(png);
    const std::uint32_t mail = bench.AddImage("mailto:someone@example.com");
    const std::uint32_t offSite = bench.AddImage("http://elsewhere.example/a.gif");
    const std::uint32_t ftp = bench.AddImage("ftp://home.example/a.gif");
    const std::uint32_t device = bench.AddImage("M:\\site\\nul.gif");  // never opened
    // Comes after all the references that fail, to show that these neither use up an image number
    // nor stop a later repeat from being matched with the first reference.
    const std::uint32_t a3 = bench.AddImage(bmp);
    ASSERT_EQ(bench.Run(), kHtmlDone);
    const Bytes stream = bench.Stream();
    const Reference first = ReferenceAt(stream, a1), gifRef = ReferenceAt(stream, g1);
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(gifRef.number, 1);
    EXPECT_EQ(first.width, 37);  // pal8.bmp is narrower than MaxWidth
    EXPECT_EQ(first.height, 23);
    // The second factor of the sum is the 6 bytes each of the 23 rows takes: 16 + 138 = 154 bytes.
    // The record sizes further down build on this figure.
    EXPECT_EQ(first.bitmapSize, 16u + 23 * 6);
    // Both repeats name a1 itself as their source; a3 doesn't chain through a2. Number and width
    // are copied over, so a repeat can be written out without looking up its first reference.
    for (std::uint32_t again : {a2, a3}) {
        const Reference r = ReferenceAt(stream, again);
        EXPECT_EQ(r.source, static_cast<std::int32_t>(a1));
        EXPECT_EQ(r.number, 0);
        EXPECT_EQ(r.width, 37);
        EXPECT_EQ(r.imageData, 0u);  // only the first reference points at the bitmap
    }
    // A reference that gives no image stays in the stream with imageData 0. Its source of -1 tells
    // it apart from a repeat, which has no imageData either but does have an image.
    for (std::uint32_t skipped : {missing, notImage, mail, offSite, ftp, device}) {
        const Reference r = ReferenceAt(stream, skipped);
        EXPECT_EQ(r.imageData, 0u);
        EXPECT_EQ(r.source, -1);
    }
    // Two bitmap objects follow the references; the first is remembered.
    EXPECT_EQ(bench.b().imageCount, 2);
    // Must be checked before the next lines use it as an index: -1 here means that no bitmap was
    // added. It is the offset of the object's entry, whose kind is held 4 bytes in.
    ASSERT_GE(bench.b().firstBitmapObject, 0);
    EXPECT_EQ(Le32(stream, bench.b().firstBitmapObject + 4), kObjectBitmap);
    // imageData skips the bitmap object's entry and points straight at the bitmap bytes behind it,
    // which lets the record check below copy them from the stream with no further offset.
    EXPECT_EQ(first.imageData, static_cast<std::uint32_t>(bench.b().firstBitmapObject) + kObjectEntrySize);
    // The stage reports: 1, then 9 before each entry with 8 for each image opened.
    const auto& reports = bench.host.reports;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().stage, kStageImagePass);
    // last starts at -1 so that a first report of 0 percent passes. Later reports may repeat a
    // percentage but not fall below the one before.
    int opened = 0, last = -1;
    for (const auto& r : reports) {
        opened += r.stage == kStageImage;
        if (r.stage == kStagePercent) {
            EXPECT_GE(r.percent, last);
            last = r.percent;
        }
    }
    EXPECT_EQ(opened, 3);  // bmp, gif and the PNG; the missing file never opens
    // Every image file opened during the pass has to be closed again by now, including the PNG
    // that was given up.
    EXPECT_EQ(bench.host.openHandles, 1);  // the object stream only
    EXPECT_EQ(bench.host.liveBlocks, bench.builderBlocks);

    // The image records: 02 01 and each bitmap, in bitmap order.
    ScopedFile data(bench.host.table(), bench.host.table().temporaryFile(bench.host.table().userData));
    ScopedFile offsets(bench.host.table(), bench.host.table().temporaryFile(bench.host.table().userData));
    RecordGroupCounts counts;
    ASSERT_TRUE(WriteImageRecords(bench.b(), RecordSink{&bench.host.table(), data.get(), offsets.get()}, counts));
    EXPECT_EQ(counts.imageRecords, 2u);
    Bytes recordData(static_cast<std::size_t>(SeekToEnd(bench.host.table(), data.get())));
    ASSERT_TRUE(ReadAt(bench.host.table(), data.get(), 0, recordData.data(), recordData.size()));
    // Each record adds its own two leading bytes to the bitmap, so the first takes 2 + 154 = 156
    // bytes. The exact sum also proves that repeats and left-out references write no record.
    EXPECT_EQ(recordData.size(), 2 + first.bitmapSize + 2 + gifRef.bitmapSize);
    // The object records carry an image entry for every reference that has
    // an image, later references with their first one's number.
    ScopedFile objectData(bench.host.table(), bench.host.table().temporaryFile(bench.host.table().userData));
    ScopedFile objectOffsets(bench.host.table(), bench.host.table().temporaryFile(bench.host.table().userData));
    std::uint32_t objectRecords = 0;
    ASSERT_TRUE(WriteObjectRecords(RecordSink{&bench.host.table(), objectData.get(), objectOffsets.get()},
                                   bench.b().objectStream, objectRecords));
    ASSERT_EQ(objectRecords, 1u);
    Bytes objects(static_cast<std::size_t>(SeekToEnd(bench.host.table(), objectData.get())));
    ASSERT_TRUE(ReadAt(bench.host.table(), objectData.get(), 0, objects.data(), objects.size()));
    ASSERT_GE(objects.size(), 4u * 8);
    // One row for each of a1, g1, a2 and a3, in stream order; the last two fields are height and
    // image number. The six references left out lie between a2 and a3, so an entry written for any
    // of them would push these rows out of place.
    const std::uint16_t expectedEntries[4][4] = {{8, 37, 23, 0}, {8, gifRef.width, gifRef.height, 1}, {8, 37, 23, 0},
                                                 {8, 37, 23, 0}};
    // Counts back from the end of the data, where the four entries of 8 bytes lie, so whatever
    // precedes them need not be known. Entry 3, field 2 is at size - 32 + 24 + 4, the height of
    // a3. Records hold big-endian values, unlike the object stream.
    for (int i = 0; i < 4; ++i)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(palmdb::GetU16BE(objects.data() + objects.size() - 32 + 8 * i + 2 * f), expectedEntries[i][f])
                << "image entry " << i << " field " << f;

    Bytes expected{2, 1};
    // The bitmap goes from the object stream into the record unchanged, so the bytes expected are
    // cut from the stream at imageData.
    expected.insert(expected.end(), stream.begin() + first.imageData, stream.begin() + first.imageData + first.bitmapSize);
    EXPECT_EQ(Bytes(recordData.begin(), recordData.begin() + 2 + first.bitmapSize), expected);
}

TEST(ImagePass, UrlsSharingTheLow16CrcBitsAreComparedByteForByte) {
    // Find two file names whose CRC registers agree in their low 16 bits.
    std::map<std::uint16_t, std::string> seen;
    std::string one, two;
    // Runs until two names collide. There are only 65536 values of 16 bits, so the loop must end
    // by the 65537th name at the latest.
    for (int i = 0; one.empty(); ++i) {
        const std::string name = "M:\\site\\crc" + std::to_string(i) + ".bmp";
        const std::uint16_t low = static_cast<std::uint16_t>(
            UpdateCrc32(static_cast<std::uint32_t>(name.size()), reinterpret_cast<const std::uint8_t*>(name.data()), 0xFFFFFFFF));
        // emplace leaves an entry that is already there alone, so on a collision it->second is
        // still the earlier name. The counter in each name makes the two differ.
        auto [it, added] = seen.emplace(low, name);
        if (!added) {
            one = it->second;
            two = name;
        }
    }
    PassBench bench;
    bench.host.PutFile(one, ReadDiskFile(ImageFixture("bw1.bmp")));
    bench.host.PutFile(two, ReadDiskFile(ImageFixture("pal4.bmp")));
    // The second URL lies between two uses of the first. If equal low bits were enough for a
    // match, r2 would be taken for a repeat of r1; and r3 must still find r1 although r2 shares
    // its bits.
    const std::uint32_t r1 = bench.AddImage(one), r2 = bench.AddImage(two), r3 = bench.AddImage(one);
    ASSERT_EQ(bench.Run(), kHtmlDone);
    const Bytes stream = bench.Stream();
    EXPECT_EQ(ReferenceAt(stream, r1).number, 0);
    EXPECT_EQ(ReferenceAt(stream, r2).number, 1);
    EXPECT_EQ(ReferenceAt(stream, r2).source, -1);
    EXPECT_EQ(ReferenceAt(stream, r3).source, static_cast<std::int32_t>(r1));
    EXPECT_EQ(ReferenceAt(stream, r3).number, 0);
}

// Covers the ways the pass can stop short. Reaching the cap still counts as done, while a cancel
// or a failed write is reported as such and must leave no file open and no block allocated.
TEST(ImagePass, CapCancelsAndFailures) {
    {
        // 16000 images already numbered: further images are left out.
        PassBench bench;
        const std::string bmp = bench.PutImage("a.bmp", "pal8.bmp");
        // Set by hand before the pass runs, which spares the test from converting that many
        // images. With no number left the good bitmap is not added, so firstBitmapObject keeps its
        // starting value of -1.
        bench.b().imageCount = kMaxImages;
        const std::uint32_t r = bench.AddImage(bmp);
        EXPECT_EQ(bench.Run(), kHtmlDone);
        EXPECT_EQ(ReferenceAt(bench.Stream(), r).imageData, 0u);
        EXPECT_EQ(bench.b().firstBitmapObject, -1);
        EXPECT_EQ(NextImageNumber(bench.b()), -1);
    }
    // Each row sets off one event. A failWrite of 0 leaves writing alone, and the last row's stage
    // of -1 matches no stage, so only the write fault can end that run.
    const struct {
        const char* name;
        int cancelStage;
        int cancelAt;
        int failWrite;  // the n-th host write fails
        int result;
    } cases[] = {
        {"cancel at stage 1", kStageImagePass, 1, 0, kHtmlCancelled},
        {"cancel at stage 8", kStageImage, 1, 0, kHtmlCancelled},
        {"cancel at stage 9", kStagePercent, 2, 0, kHtmlCancelled},
        {"object stream write fails", -1, 1, 1, kHtmlFailed},
    };
    for (const auto& c : cases) {
        PassBench bench;
        const std::string bmp = bench.PutImage("a.bmp", "pal8.bmp");
        bench.AddImage(bmp);
        // The second reference to the same file is there for the last row: it is a repeat, and
        // merging it makes the pass write to the object stream.
        bench.AddImage(bmp);
        bench.host.faults.cancelStage = c.cancelStage;
        bench.host.faults.cancelAt = c.cancelAt;
        // Counted from the pass's start; the first write in the pass is
        // the merge's write-back of the second reference.
        if (c.failWrite) bench.host.faults.write = bench.host.calls.write + c.failWrite;
        EXPECT_EQ(bench.Run(), c.result) << c.name;
        EXPECT_EQ(bench.host.openHandles, 1) << c.name;
        EXPECT_EQ(bench.host.liveBlocks, bench.builderBlocks) << c.name;
    }
    // No image references at all.
    PassBench empty;
    // A rule alone gives the pass nothing to convert. It then ends before its first report, so a
    // document without images shows no image stage at all.
    empty.AddRule();
    EXPECT_EQ(empty.Run(), kHtmlDone);
    EXPECT_TRUE(empty.host.reports.empty());
}

// With images on, the document becomes an image reference followed by an end entry; with images
// off only the end entry is left. The line feed is added in both cases, so the page has text to
// stand on.
TEST(ImagePass, ALinkedImageDocumentIsOnePageWithItsImage) {
    for (int includeImages : {1, 0}) {
        PassBench bench;
        bench.OpenTextStreams();
        DocumentBuilder& b = bench.b();
        b.options.includeImages = includeImages;
        // A start other than 0 makes the offsets telling: the image must be placed at 40, where
        // this document begins, and the end entry at 41, after the line feed.
        b.textOffset = 40;  // the text of earlier documents
        std::snprintf(b.documentUrl, sizeof b.documentUrl, "%s", "pictures/cat.gif");
        ASSERT_EQ(AddImageDocument(bench.context, b, nullptr), kHtmlDone);
        EXPECT_EQ(b.textOffset, 41u);  // one line feed
        const Bytes stream = bench.Stream();
        std::size_t at = 0;
        if (includeImages) {
            // The 16 is the length of "pictures/cat.gif". The URL follows its entry directly and
            // has no terminating zero, which the exact stream size below confirms.
            ASSERT_GE(stream.size(), kObjectEntrySize + 16);
            EXPECT_EQ(Le32(stream, 0), 40u);
            EXPECT_EQ(Le32(stream, 4), 3u);
            EXPECT_EQ(std::string(stream.begin() + kObjectEntrySize, stream.begin() + kObjectEntrySize + 16),
                      "pictures/cat.gif");
            EXPECT_EQ(b.lastImageTextOffset, 40);
            // Moves past the reference and its URL. With images off it stays 0, so the same checks
            // then find the end entry at the very start of the stream.
            at = kObjectEntrySize + 16;
        }
        // Then the end of the document after the line feed.
        ASSERT_EQ(stream.size(), at + kObjectEntrySize) << includeImages;
        EXPECT_EQ(Le32(stream, at + 4), 2u);
        EXPECT_EQ(Le32(stream, at), 41u);
    }
}

TEST(ImagePass, AnImgElementAddsItsResolvedReferenceOnALineOfItsOwn) {
    PassBench bench;
    bench.OpenTextStreams();
    DocumentBuilder& b = bench.b();
    std::snprintf(b.baseUrl, sizeof b.baseUrl, "%s", "M:\\site\\");
    const char words[] = "words";
    // Copies the five letters without the terminating zero, since the text buffer takes its length
    // from the call that follows.
    std::memcpy(b.textBuffer, words, 5);
    ASSERT_TRUE(AppendText(b, 5));
    // Resolving joins the reference to baseUrl, turns its slash into a backslash and decodes %20
    // to a space, giving the path expected below. The last two arguments come back as alignment
    // and border.
    ASSERT_TRUE(AddImageReference(b, "img/cat%20one.gif", 2, 3));
    // A result past 2047 characters cannot be resolved.
    EXPECT_FALSE(AddImageReference(b, std::string(2100, 'x').c_str(), 0, 0));
    // Text and objects are buffered separately, so each needs its own flush before the streams are
    // read.
    FlushOutput(b);
    FlushObjects(b);
    const Bytes stream = bench.Stream();
    const std::string resolved = "M:\\site\\img\\cat one.gif";
    ASSERT_EQ(stream.size(), kObjectEntrySize + resolved.size());  // the unresolvable one adds none
    EXPECT_EQ(std::string(stream.begin() + kObjectEntrySize, stream.end()), resolved);
    EXPECT_EQ(Le32(stream, 12), 2u);  // alignment
    EXPECT_EQ(Le32(stream, 16), 3u);  // border
    // The image begins a line: its offset is after "words" and a line feed.
    EXPECT_EQ(Le32(stream, 0), 6u);
    // Five letters and one line feed put the image at offset 6. The builder keeps that offset as
    // well, and the count of 1 shows that the refused reference changed nothing.
    EXPECT_EQ(b.lastImageTextOffset, 6);
    EXPECT_EQ(b.imageRefCount, 1u);
}

// The whole road: an HTML page whose images become image records.
TEST(ImagePass, APageWithImagesBecomesABookWithImageRecords) {
    // Five IMG tags for two image records: a.bmp is used twice, one file is missing and c.png is a
    // bare signature. The text around them shows that the page itself goes through.
    const std::string page =
        "<HTML><BODY><P>one<IMG SRC=\"a.bmp\" ALT=first><IMG SRC=\"a.bmp\"><IMG SRC=\"pics/b.gif\">"
        "<IMG SRC=\"missing.gif\" ALT=gone><IMG SRC=\"c.png\">two</BODY></HTML>";
    // The same page is converted once to the end and once with a cancel when an image is reported.
    // Open handles and live blocks are checked before the two cases part, so they must be 0 in
    // both.
    for (int cancelAtImage : {0, 1}) {
        TestHost host;
        host.PutFile("M:\\site\\page.htm", Bytes(page.begin(), page.end()));
        host.PutFile("M:\\site\\a.bmp", ReadDiskFile(ImageFixture("pal8.bmp")));
        host.PutFile("M:\\site\\pics\\b.gif", ReadDiskFile(ImageFixture("plain.gif")));
        host.PutFile("M:\\site\\c.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
        if (cancelAtImage) host.faults.cancelStage = kStageImage;
        ConversionRequest request;
        request.host = &host.table();
        request.sourcePath = "M:\\site\\page.htm";
        request.destinationPath = "M:\\out\\book.pdb";
        request.options.includeImages = 1;
        const int result = ConvertDocument(request, host.Environment());
        EXPECT_EQ(host.openHandles, 0);
        EXPECT_EQ(host.liveBlocks, 0);
        if (cancelAtImage) {
            EXPECT_EQ(result, kEngineCancelled);
            EXPECT_FALSE(host.Exists(request.destinationPath));
            continue;
        }
        ASSERT_EQ(result, kEngineSuccess);
        const LeaftonBook book = ReadLeaftonBook(host.File(request.destinationPath));
        // Record zero holds the index of the first image record at byte 50 and their number at
        // byte 52. Both are checked against the book before the two records are taken.
        const std::uint16_t firstImage = palmdb::GetU16BE(book.recordZero.data() + 50);
        ASSERT_EQ(palmdb::GetU16BE(book.recordZero.data() + 52), 2);
        ASSERT_LT(firstImage + 1u, book.records.size());
        const Bytes& bmpRecord = book.records[firstImage];
        const Bytes& gifRecord = book.records[firstImage + 1];
        ASSERT_GE(bmpRecord.size(), 18u);
        // After the bytes 2 and 1 come width and height, big-endian: 0, 37 and 0, 23 for the
        // bitmap. The GIF's 61 by 43 in the next record shows that the records keep the order of
        // first use.
        EXPECT_EQ(Bytes(bmpRecord.begin(), bmpRecord.begin() + 6), (Bytes{2, 1, 0, 37, 0, 23}));
        EXPECT_EQ(bmpRecord.size(), 2u + 16 + 23 * 6);
        EXPECT_EQ(Bytes(gifRecord.begin(), gifRecord.begin() + 6), (Bytes{2, 1, 0, 61, 0, 43}));
        // The ALT text of the image that could not be fetched is kept.
        EXPECT_NE(DecodeText(book.textRecords).find("gone"), std::string::npos);
    }
}

}  // namespace
}  // namespace ebook::test
