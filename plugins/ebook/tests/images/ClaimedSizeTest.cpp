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
