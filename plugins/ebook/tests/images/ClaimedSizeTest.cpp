// Images whose headers claim far more pixels than their bytes hold, and
// image work long enough for the host to be asked whether to go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ConvertDocument.h"
#include "ImageFixtures.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

ConversionRequest Request(TestHost& host, const char* source, const OptionBlock& options = {}) {
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = source;
    request.destinationPath = "mem:out";
    std::strcpy(request.databaseName, "Claims");
    request.options = options;
    return request;
}

// A 32000 x 32000 claim over a few bytes becomes the kept image, black but
// for the few pixels the file holds, on a host short of memory whose
// scratch space cannot grow past the kept image's area sums and pixels, and
// on one with memory to spare, where the work must still stop where the
// data does.
TEST(ClaimedSize, AHugeClaimCostsOnlyTheKeptImage) {
    OptionBlock unscaled;
    unscaled.scaleImages = 0;
    const struct {
        const char* file;
        const OptionBlock options;
        std::uint16_t side;  // of the kept square
        std::uint32_t allocationLimit;
    } cases[] = {
        {"huge.gif", {}, 156, kEngineFileModeAllocationLimit},
        {"huge.bmp", {}, 156, kEngineFileModeAllocationLimit},
        {"huge.jpg", {}, 156, kEngineFileModeAllocationLimit},
        {"huge.jpg", {}, 156, UINT32_MAX},
        {"huge.gif", unscaled, 704, kEngineFileModeAllocationLimit},  // the record size rule alone
        {"huge.bmp", unscaled, 704, kEngineFileModeAllocationLimit},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.file) + " kept at " + std::to_string(c.side) + " within " +
                                 std::to_string(c.allocationLimit) + " bytes";
        TestHost host;
        host.allocationLimit = c.allocationLimit;
        host.temporaryFileCap = std::size_t{9} * c.side * c.side;
        host.PutFile("mem:in", ReadDiskFile(ImageFixture(c.file)));
        ASSERT_EQ(ConvertDocument(Request(host, "mem:in", c.options), host.Environment()), kEngineSuccess) << name;
        const Bytes book = host.File("mem:out");
        ASSERT_GT(book.size(), 252u + 16) << name;
        EXPECT_EQ(palmdb::GetU16BE(book.data() + 244), c.side) << name;
        EXPECT_EQ(palmdb::GetU16BE(book.data() + 246), c.side) << name;
        EXPECT_TRUE(std::all_of(book.begin() + 252 + 16, book.end(), [](std::uint8_t b) { return b == 0xFF; }))
            << name;
        // The host is asked about every million pixels of work: a few times
        // for the kept image, not a thousand times for the claimed one.
        EXPECT_LT(std::count_if(host.reports.begin(), host.reports.end(),
                                [](const auto& r) { return r.stage == kStagePercent; }),
                  100)
            << name;
        EXPECT_EQ(host.liveBlocks, 0) << name;
        EXPECT_EQ(host.openHandles, 0) << name;
    }
}

// When the scratch file cannot grow as far as the kept image needs, the
// image fails at the first page that cannot be written: the rest of the
// image is not worked through, each page trying again to fill the scratch
// file up to its limit.
TEST(ClaimedSize, ScratchSpaceThatRunsOutFailsTheImageAtOnce) {
    OptionBlock unscaled;
    unscaled.scaleImages = 0;
    for (const char* file : {"huge.gif", "huge.bmp"}) {
        TestHost host;
        host.allocationLimit = kEngineFileModeAllocationLimit;
        host.temporaryFileCap = 1 << 20;
        host.PutFile("mem:in", ReadDiskFile(ImageFixture(file)));
        EXPECT_NE(ConvertDocument(Request(host, "mem:in", unscaled), host.Environment()), kEngineSuccess) << file;
        EXPECT_FALSE(host.Exists("mem:out")) << file;
        EXPECT_LT(host.calls.write, 10000) << file;
        EXPECT_EQ(host.liveBlocks, 0) << file;
        EXPECT_EQ(host.openHandles, 0) << file;
    }
}

// Progressive files of a few hundred bytes whose frame header claims
// 22999 x 22999, the most a progressive image may have: whole, each runs
// into its second scan's marker a few blocks into the first; cut inside
// that scan, the rest of it decodes from the repeated last byte over the
// whole claimed grid. Neither takes memory or scratch space by the claimed
// size, on a host with memory to spare nor on one short of it: the
// components' nonzero bits are kept only where the data sets one, and none
// once the data has ended.
TEST(ClaimedSize, AProgressiveClaimCostsWhatItsDataHolds) {
    constexpr std::size_t kStoreBytes = 64u << 20;
    for (const char* file : {"progressive-gray.jpg", "progressive.jpg", "q90-444-prog.jpg"}) {
        const Bytes whole = WithClaimedSize(ReadDiskFile(ImageFixture(file)), 0xC2, 22999, 22999);
        const struct {
            const char* name;
            Bytes bytes;
        } shapes[] = {{"whole", whole}, {"cut inside its first scan", CutInsideFirstScan(whole)}};
        for (const auto& shape : shapes) {
            for (const std::uint32_t allocationLimit : {UINT32_MAX, kEngineFileModeAllocationLimit}) {
                const std::string name = std::string(file) + " " + shape.name + " within " +
                                         std::to_string(allocationLimit) + " bytes";
                TestHost host;
                host.allocationLimit = allocationLimit;
                host.PutFile("mem:in", shape.bytes);
                ConvertDocument(Request(host, "mem:in"), host.Environment());
                EXPECT_LE(host.peakBytes, kStoreBytes) << name;
                EXPECT_LE(host.largestTemporaryFile, kStoreBytes) << name;
                EXPECT_EQ(host.liveBlocks, 0) << name;
                EXPECT_EQ(host.openHandles, 0) << name;
            }
        }
    }
}

// A baseline gray file of 366 bytes claiming 12900 x 17408, cut inside its
// scan (a fuzz finding): past the cut every block is read from the last
// byte over and over. The book is the one the same file gives with that
// byte written out to where the image ends, so that the data never ends.
TEST(ClaimedSize, ACutScanGivesWhatItsRepeatedLastByteSpellsOut) {
    const Bytes cut = ReadDiskFile(LS_EBOOK_TESTS_DIR "/images/fixtures/cut-gray-claim.jpg");
    ASSERT_EQ(cut.size(), 366u);
    // The image's 3.5 million blocks take about 9 bits each from it.
    Bytes spelledOut = cut;
    spelledOut.insert(spelledOut.end(), std::size_t{4} << 20, cut.back());
    Bytes books[2];
    for (int i = 0; i < 2; ++i) {
        TestHost host;
        host.PutFile("mem:in", i == 0 ? cut : spelledOut);
        ASSERT_EQ(ConvertDocument(Request(host, "mem:in"), host.Environment()), kEngineSuccess) << i;
        books[i] = host.File("mem:out");
    }
    EXPECT_EQ(books[0], books[1]);
}

// runs.bmp delivers two million pixels from 20 KB, long.jpg five million
// from its data, long-prog.jpg the same over ten scans: the host is asked
// during the decode, and a cancel there ends the conversion at once, as an
// image input and as an image of a page. The decoder stops where the cancel
// came, without reading the rest of the file.
TEST(ClaimedSize, LongImageWorkAsksTheHostAndStopsOnCancel) {
    OptionBlock withImages;
    withImages.includeImages = 1;
    for (const char* image : {"runs.bmp", "long.jpg", "long-prog.jpg"}) {
        const Bytes bytes = ReadDiskFile(ImageFixture(image));
        const std::string imagePath = std::string("M:\\site\\") + image;
        const struct {
            const char* name;
            std::string source;
            OptionBlock options;
        } roads[] = {
            {"image input", imagePath, {}},
            {"image of a page", "M:\\site\\page.htm", withImages},
        };
        for (const auto& road : roads) {
            const std::string name = std::string(image) + " as " + road.name;
            auto prepare = [&](TestHost& host) {
                host.PutFile(imagePath, bytes);
                const std::string page = std::string("<P>before<IMG SRC=\"") + image + "\">after";
                host.PutFile("M:\\site\\page.htm", Bytes(page.begin(), page.end()));
            };
            // The percentages reported up to the first one inside the image work.
            TestHost clean;
            prepare(clean);
            ASSERT_EQ(ConvertDocument(Request(clean, road.source.c_str(), road.options), clean.Environment()),
                      kEngineSuccess)
                << name;
            int percents = 0, insideImage = 0;
            bool imageOpened = road.source == imagePath;
            for (const auto& r : clean.reports) {
                imageOpened = imageOpened || r.stage == kStageImage;
                if (r.stage != kStagePercent) continue;
                ++percents;
                if (imageOpened && !insideImage) insideImage = percents;
            }
            ASSERT_GT(insideImage, 0) << name;

            TestHost cancelling;
            prepare(cancelling);
            cancelling.faults.cancelStage = kStagePercent;
            cancelling.faults.cancelAt = insideImage;
            EXPECT_EQ(ConvertDocument(Request(cancelling, road.source.c_str(), road.options),
                                      cancelling.Environment()),
                      kEngineCancelled)
                << name;
            // Nothing more was asked or read once the host said cancel.
            EXPECT_EQ(cancelling.reports.back().stage, kStagePercent) << name;
            EXPECT_LT(cancelling.calls.read, clean.calls.read) << name;
            EXPECT_FALSE(cancelling.Exists("mem:out")) << name;
            EXPECT_EQ(cancelling.liveBlocks, 0) << name;
            EXPECT_EQ(cancelling.openHandles, 0) << name;
        }
    }
}

}  // namespace
}  // namespace ebook::test
