// The image pass over an object stream built by hand the way the document
// builder lays it out: duplicates merged, unusable images left out, the
// image cap, cancels, write failures, and the image records written after.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "HostCalls.h"
#include "ImageConversion.h"
#include "ImageFixtures.h"
#include "ImagePass.h"
#include "LeaftonReader.h"

namespace ebook::test {
namespace {

// The top byte is widened before the shift, because shifting a value of 0x80 or more by 24 would
// not fit a signed int.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// Prefix kinds as the URL functions report them; enough for the pass.
int ClassifyForTest(const char* url) {
    // The first matching prefix decides. Plain disk paths, which the fixtures use, match none and
    // give 0.
    static const struct {
        const char* prefix;
        int kind;
    } kinds[] = {{"http://", 4}, {"mailto:", 6}, {"javascript:", 7}, {"leafton:", 8}, {"ftp://", 9}};
    for (const auto& k : kinds)
        if (std::strncmp(url, k.prefix, std::strlen(k.prefix)) == 0) return k.kind;
    return 0;
}
bool SameSiteForTest(const char* url, const char* key) {
    return std::strncmp(url, "http://", 7) != 0 || std::strstr(url, key) != nullptr;
}

// Holds one run of the pass: add entries, call Run, then look at Stream and the host's counters.
// The settings point at the bench's own options and host, so a bench must stay where it was built.
// The object stream stays open for its whole life, which is why the tests expect one open handle
// afterwards.
struct PassBench {
    PassBench() {
        const HostIoTable& t = host.table();
        target.objectStream = t.temporaryFile(t.userData);
        settings.options = &options;
        settings.startSiteKey = "home.example";
        // The two file callbacks get the host back through the user pointer set at the end of this
        // list, so URLs are opened by the same TestHost that counts handles and injects faults.
        settings.services = {&ClassifyForTest, &SameSiteForTest,
                             [](void* user, const char* url) {
                                 auto* h = static_cast<TestHost*>(user);
                                 return h->table().open(h->table().userData, url, kOpenRead);
                             },
                             [](void* user, HostFile* file) {
                                 auto* h = static_cast<TestHost*>(user);
                                 h->table().close(h->table().userData, file);
                             },
                             &host};
    }
    ~PassBench() { host.table().close(host.table().userData, target.objectStream); }

    // An entry of another kind (a rule, kind 1) between the references.
    void AddRule() { Append(1, {}); }
    // Keeps the first and last reference offsets and their count in step with the stream. The
    // returned offset is how a test finds the entry again, and also what a duplicate's source
    // field is compared with.
    std::uint32_t AddImage(const std::string& url) {
        const std::uint32_t at = Append(kObjectImageReference, url);
        if (target.firstImageReference < 0) target.firstImageReference = static_cast<std::int32_t>(at);
        target.lastImageReference = static_cast<std::int32_t>(at);
        ++target.imageReferences;
        return at;
    }
    // Writes the fixed part and then the URL without a terminator. The URL's length is stored
    // twice, as 32 bits at 8 and as 16 bits at 20. A rule passes an empty URL and so takes up just
    // the fixed part.
    std::uint32_t Append(std::uint32_t kind, const std::string& url) {
        Bytes entry(kObjectEntrySize, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) entry[at + i] = static_cast<std::uint8_t>(v >> (8 * i)); };
        put32(4, kind);
        put32(8, static_cast<std::uint32_t>(url.size()));
        entry[20] = static_cast<std::uint8_t>(url.size());
        entry[21] = static_cast<std::uint8_t>(url.size() >> 8);
        // All ones read back as -1, a source that points at no earlier reference.
        put32(40, 0xFFFFFFFF);
        entry.insert(entry.end(), url.begin(), url.end());
        const std::uint32_t at = target.objectStreamEnd;
        EXPECT_TRUE(WriteAt(host.table(), target.objectStream, at, entry.data(), entry.size()));
        target.objectStreamEnd += static_cast<std::uint32_t>(entry.size());
        return at;
    }
    // This is a copy up to the current end, so it has to be taken after Run to include the bitmaps
    // that the pass appends.
    Bytes Stream() {
        Bytes bytes(target.objectStreamEnd);
        EXPECT_TRUE(ReadAt(host.table(), target.objectStream, 0, bytes.data(), bytes.size()));
        return bytes;
    }
    int Run() { return ConvertImageReferences(settings, target, host.table()); }

    TestHost host;
    OptionBlock options;
    ImagePassSettings settings{};
    ImagePassTarget target;
};

// The result fields of one image reference. source is the stream offset of the first reference
// with the same URL, or -1.
struct Reference {
    std::uint32_t imageData, bitmapSize;
    std::uint16_t width, height, number;
    std::int32_t source;
};
Reference ReferenceAt(const Bytes& stream, std::uint32_t at) {
    return {Le32(stream, at + 24), Le32(stream, at + 28), Le16(stream, at + 32), Le16(stream, at + 34),
            Le16(stream, at + 36), static_cast<std::int32_t>(Le32(stream, at + 40))};
}

TEST(ImagePass, EachUrlIsConvertedOnceAndUnusableImagesAreLeftOut) {
    PassBench bench;
    const std::string bmp = ImageFixture("pal8.bmp"), gif = ImageFixture("plain.gif");
    const std::string png = ScratchPath("not-an-image.png");
    // A valid PNG signature and an IHDR chunk that promises 13 bytes but stops after two, so the
    // file opens and then fails to decode.
    WriteDiskFile(png, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0});
    const std::uint32_t a1 = bench.AddImage(bmp);
    // The rule makes the pass step over an entry that is not an image and has no URL behind it.
    bench.AddRule();
    const std::uint32_t g1 = bench.AddImage(gif);
    const std::uint32_t a2 = bench.AddImage(bmp);
    const std::uint32_t missing = bench.AddImage(ScratchPath("no-such-image.gif"));
    const std::uint32_t notImage = bench.AddImage(png);
    const std::uint32_t mail = bench.AddImage("mailto:someone@example.com");
    const std::uint32_t offSite = bench.AddImage("http://elsewhere.example/a.gif");
    const std::uint32_t ftp = bench.AddImage("ftp://home.example/a.gif");
    const std::uint32_t a3 = bench.AddImage(bmp);
    ASSERT_EQ(bench.Run(), kHtmlDone);
    const Bytes stream = bench.Stream();
    const Reference first = ReferenceAt(stream, a1), gifRef = ReferenceAt(stream, g1);
    // Numbers follow the order of first appearance, and neither repeats nor skipped images use one
    // up.
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(gifRef.number, 1);
    EXPECT_EQ(first.width, 37);  // pal8.bmp is narrower than MaxWidth
    EXPECT_EQ(first.height, 23);
    // A fixed 16 bytes and 23 rows of 6 bytes, 154 in all.
    EXPECT_EQ(first.bitmapSize, 16u + 23 * 6);
    for (std::uint32_t again : {a2, a3}) {
        const Reference r = ReferenceAt(stream, again);
        // A repeat carries the first reference's offset, number and size, so it can be resolved
        // without a second bitmap.
        EXPECT_EQ(r.source, static_cast<std::int32_t>(a1));
        EXPECT_EQ(r.number, 0);
        EXPECT_EQ(r.width, 37);
        EXPECT_EQ(r.imageData, 0u);  // only the first reference points at the bitmap
    }
    for (std::uint32_t skipped : {missing, notImage, mail, offSite, ftp}) {
        const Reference r = ReferenceAt(stream, skipped);
        EXPECT_EQ(r.imageData, 0u);
        // With no data and no source, a skipped image differs from a repeat, which also has no
        // data but names its source.
        EXPECT_EQ(r.source, -1);
    }
    // Two bitmap objects follow the references; the first is remembered.
    EXPECT_EQ(bench.target.imagesNumbered, 2);
    ASSERT_GE(bench.target.firstBitmapObject, 0);
    EXPECT_EQ(Le32(stream, bench.target.firstBitmapObject + 4), kObjectImageBitmap);
    // The data offset points past the bitmap object's fixed part, straight at the bitmap bytes.
    EXPECT_EQ(first.imageData, static_cast<std::uint32_t>(bench.target.firstBitmapObject) + kObjectEntrySize);
    // The stage reports: 1, then 9 before each entry with 8 for each image opened.
    const auto& reports = bench.host.reports;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().stage, kStageImagePass);
    int opened = 0, last = -1;
    for (const auto& r : reports) {
        opened += r.stage == kStageImage;
        if (r.stage == kStagePercent) {
            // Percentages may repeat but must not fall; starting from -1 lets the first report be
            // 0.
            EXPECT_GE(r.percent, last);
            last = r.percent;
        }
    }
    EXPECT_EQ(opened, 3);  // bmp, gif and the PNG; the missing file never opens
    EXPECT_EQ(bench.host.openHandles, 1);  // the object stream only
    EXPECT_EQ(bench.host.liveBlocks, 0);

    // The image records: 02 01 and each bitmap, in bitmap order.
    ScopedFile data(bench.host.table(), bench.host.table().temporaryFile(bench.host.table().userData));
    ScopedFile offsets(bench.host.table(), bench.host.table().temporaryFile(bench.host.table().userData));
    std::uint32_t records = 0;
    ASSERT_TRUE(WriteImageRecords(bench.target, bench.host.table(), data.get(), offsets.get(), records));
    EXPECT_EQ(records, 2u);
    Bytes recordData(static_cast<std::size_t>(SeekToEnd(bench.host.table(), data.get())));
    ASSERT_TRUE(ReadAt(bench.host.table(), data.get(), 0, recordData.data(), recordData.size()));
    // Each of the two records puts its two leading bytes before the bitmap, so the data holds both
    // bitmaps and four bytes more.
    EXPECT_EQ(recordData.size(), 2 + first.bitmapSize + 2 + gifRef.bitmapSize);
    Bytes expected{2, 1};
    // The bitmap in the record must equal the bytes in the object stream, found through the first
    // reference's offset and size.
    expected.insert(expected.end(), stream.begin() + first.imageData, stream.begin() + first.imageData + first.bitmapSize);
    EXPECT_EQ(Bytes(recordData.begin(), recordData.begin() + 2 + first.bitmapSize), expected);
}

TEST(ImagePass, UrlsSharingTheLow16CrcBitsAreComparedByteForByte) {
    // Find two file names whose CRC registers agree in their low 16 bits.
    std::map<std::uint16_t, std::string> seen;
    std::string one, two;
    // There are 65536 possible low halves, so a pair must turn up by the 65537th name at the
    // latest, and usually far sooner.
    for (int i = 0; one.empty(); ++i) {
        const std::string name = ScratchPath("crc" + std::to_string(i) + ".bmp");
        const std::uint16_t low = static_cast<std::uint16_t>(
            UpdateCrc32(static_cast<std::uint32_t>(name.size()), reinterpret_cast<const std::uint8_t*>(name.data()), 0xFFFFFFFF));
        auto [it, added] = seen.emplace(low, name);
        if (!added) {
            one = it->second;
            two = name;
        }
    }
    const Bytes bmp = ReadDiskFile(ImageFixture("bw1.bmp"));
    WriteDiskFile(one, bmp);
    // The second file holds a different picture, so merging the two by their CRC bits alone would
    // show the wrong image.
    WriteDiskFile(two, ReadDiskFile(ImageFixture("pal4.bmp")));
    PassBench bench;
    // The third reference repeats the first with the colliding name in between, so the search must
    // pass over a false match and still find the true one.
    const std::uint32_t r1 = bench.AddImage(one), r2 = bench.AddImage(two), r3 = bench.AddImage(one);
    ASSERT_EQ(bench.Run(), kHtmlDone);
    const Bytes stream = bench.Stream();
    EXPECT_EQ(ReferenceAt(stream, r1).number, 0);
    EXPECT_EQ(ReferenceAt(stream, r2).number, 1);
    EXPECT_EQ(ReferenceAt(stream, r2).source, -1);
    EXPECT_EQ(ReferenceAt(stream, r3).source, static_cast<std::int32_t>(r1));
    EXPECT_EQ(ReferenceAt(stream, r3).number, 0);
}

TEST(ImagePass, CapCancelsAndFailures) {
    const std::string bmp = ImageFixture("pal8.bmp");
    {
        // 16000 images already numbered: further images are left out.
        PassBench bench;
        // Setting the counter directly reaches the cap without converting thousands of images.
        bench.target.imagesNumbered = kMaxImages;
        const std::uint32_t r = bench.AddImage(bmp);
        EXPECT_EQ(bench.Run(), kHtmlDone);
        EXPECT_EQ(ReferenceAt(bench.Stream(), r).imageData, 0u);
        // The first bitmap offset is still unset, which shows that nothing was converted or
        // appended.
        EXPECT_EQ(bench.target.firstBitmapObject, -1);
        EXPECT_EQ(NextImageNumber(bench.target), -1);
    }
    // cancelAt counts reports of the given stage: the stage 9 case lets the first report pass and
    // cancels at the second. The write case uses -1, a stage that is never reported, so that no
    // cancel interferes.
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
        // The same URL is added twice so that the merge has a reference to write back, which is
        // the write the last case makes fail. Adding the entries already raises the host's write
        // count, so the failing write is set relative to it.
        bench.AddImage(bmp);
        bench.AddImage(bmp);
        bench.host.faults.cancelStage = c.cancelStage;
        bench.host.faults.cancelAt = c.cancelAt;
        // Counted from the pass's start; the first write in the pass is
        // the merge's write-back of the second reference.
        if (c.failWrite) bench.host.faults.write = bench.host.calls.write + c.failWrite;
        EXPECT_EQ(bench.Run(), c.result) << c.name;
        // Whichever way the pass ends, it must close the image files and temporary files it
        // opened; the handle left is the bench's object stream.
        EXPECT_EQ(bench.host.openHandles, 1) << c.name;
        EXPECT_EQ(bench.host.liveBlocks, 0) << c.name;
    }
    // No image references at all.
    PassBench empty;
    // With a rule alone the reference count stays 0, and the pass returns before it reports even
    // its first stage.
    empty.AddRule();
    EXPECT_EQ(empty.Run(), kHtmlDone);
    EXPECT_TRUE(empty.host.reports.empty());
}

}  // namespace
}  // namespace ebook::test
