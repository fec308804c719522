// A progressive JPEG's cost and its questions to the host: kept at an
// eighth of its size or less it is made from its blocks' DC values, close to
// the exact kept image and within a small part of the scratch space its
// coefficients would take; kept larger it stays exact; and every decoding
// road asks the host whether to go on while it reads the scans, and stops
// when told to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "AreaSums.h"
#include "ConvertDocument.h"
#include "ImageConversion.h"
#include "ImageFixtures.h"
#include "JpegDecoder.h"

namespace ebook::test {
namespace {

// The kept gray image of a file under the options, before contrast,
// dithering and threshold.
GrayImage KeptImage(const std::string& file, const OptionBlock& options) {
    GrayImage image;
    WithImageFile(ReadDiskFile(ImageFixture(file)), UINT32_MAX, [&](ImageIoContext& context, HostFile* in) {
        context.preparation = &options;
        PixelStore store;
        if (!DecodeImage(context, in, store)) return;
        if (!store.keptWidth || FinishAreaSums(store)) image = Snapshot(store);
        FreePixelStore(store);
    });
    return image;
}

TEST(ProgressiveKeptSize, AtAnEighthOrLessTheBlockMeansMakeAnImageCloseToTheExactOne) {
    // 2560 x 1920 kept at 156 x 117: each kept pixel covers about 16 x 16
    // pixels, two blocks a side, and the baseline twin's exact kept image
    // is the measure. A block across the edge of a kept pixel shares its
    // mean out by area, not by where its light lies, so kept pixels along
    // sharp edges differ by a few levels; elsewhere they agree.
    const OptionBlock defaults;
    const GrayImage exact = KeptImage("long.jpg", defaults);
    const GrayImage means = KeptImage("long-prog.jpg", defaults);
    ASSERT_TRUE(exact.ok);
    ASSERT_TRUE(means.ok);
    ASSERT_EQ(means.width, 156u);
    ASSERT_EQ(means.height, exact.height);
    int largest = 0;
    long total = 0;
    for (std::size_t i = 0; i < exact.pixels.size(); ++i) {
        const int difference = std::abs(int(means.pixels[i]) - int(exact.pixels[i]));
        largest = std::max(largest, difference);
        total += difference;
    }
    EXPECT_LE(largest, 12);
    EXPECT_LT(static_cast<double>(total) / static_cast<double>(exact.pixels.size()), 0.75);

    // Kept at a third, the progressive twin still gives the exact image.
    OptionBlock unscaled;
    unscaled.scaleImages = 0;
    const GrayImage third = KeptImage("long-prog.jpg", unscaled);
    ASSERT_TRUE(third.ok);
    EXPECT_EQ(third.width, 816u);
    EXPECT_EQ(third.pixels, KeptImage("long.jpg", unscaled).pixels);
}

// On a host that gives no large block of memory, both twins convert within
// 2 MB of scratch space, a fifth of what the progressive one's whole
// coefficient plane (2 bytes a pixel) would take; the progressive one's
// scratch file is written a page of 64 KB at a time or less often.
TEST(ProgressiveKeptSize, ScratchSpaceFollowsTheKeptSize) {
    for (const char* file : {"long.jpg", "long-prog.jpg"}) {
        TestHost host;
        host.allocationLimit = kEngineFileModeAllocationLimit;
        host.temporaryFileCap = 2u << 20;
        host.PutFile("mem:in", ReadDiskFile(ImageFixture(file)));
        ConversionRequest request;
        request.host = &host.table();
        request.sourcePath = "mem:in";
        request.destinationPath = "mem:out";
        EXPECT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess) << file;
        EXPECT_TRUE(host.Exists("mem:out")) << file;
        EXPECT_EQ(host.liveBlocks, 0) << file;
    }
}

class DiscardingSink : public GrayRowSink {
public:
    bool Begin(std::uint32_t, std::uint32_t) override { return true; }
    bool Rows(const std::uint8_t*, std::uint32_t, std::uint32_t) override { return true; }
};

struct Road {
    const char* name;
    const char* file;
    bool rows;                // DecodeJpegRows, else DecodeJpeg
    const OptionBlock* kept;  // the preparation the store keeps, or none
    std::uint32_t allocationLimit;
};

struct RoadRun {
    int decoded = 0;
    int reads = 0;
    std::vector<int> readsAtQuestions;
};

RoadRun RunRoad(const Road& road, int cancelAt) {
    RoadRun run;
    TestHost host;
    host.allocationLimit = road.allocationLimit;
    host.PutFile("mem:in", ReadDiskFile(ImageFixture(road.file)));
    host.faults.cancelStage = kStagePercent;
    host.faults.cancelAt = cancelAt;
    const HostIoTable& t = host.table();
    HostFile* in = t.open(t.userData, "mem:in", kOpenRead);
    HostFile* temporary = t.temporaryFile(t.userData);
    {
        ImageIoContext context{&t, temporary, 0};
        context.preparation = road.kept;
        if (road.rows) {
            DiscardingSink sink;
            run.decoded = DecodeJpegRows(context, in, sink);
        } else {
            PixelStore store;
            run.decoded = DecodeJpeg(context, in, store);
            FreePixelStore(store);
        }
    }
    run.reads = host.calls.read;
    for (const auto& r : host.reports)
        if (r.stage == kStagePercent) run.readsAtQuestions.push_back(r.readsBefore);
    t.close(t.userData, temporary);
    t.close(t.userData, in);
    EXPECT_EQ(host.liveBlocks, 0) << road.name;
    return run;
}

// Every road through the decoder asks the host while it reads, not only
// when the pixels come out: no quarter of the file's reads passes without a
// question. A cancel at the second question ends the decode, which fails
// without reading the rest.
TEST(ImageWorkQuestions, EveryJpegRoadAsksWhileItReadsAndStopsOnCancel) {
    OptionBlock third;
    third.scaleImages = 0;
    const OptionBlock sixteenth;
    const Road roads[] = {
        {"baseline rows", "long.jpg", true, nullptr, UINT32_MAX},
        {"baseline store", "long.jpg", false, nullptr, UINT32_MAX},
        {"baseline kept", "long.jpg", false, &sixteenth, kFileModeAllocationLimit},
        {"progressive rows", "long-prog.jpg", true, nullptr, UINT32_MAX},
        {"progressive store", "long-prog.jpg", false, nullptr, UINT32_MAX},
        {"progressive store through the file", "long-prog.jpg", false, nullptr, kFileModeAllocationLimit},
        {"progressive kept at a third", "long-prog.jpg", false, &third, UINT32_MAX},
        {"progressive kept at a sixteenth", "long-prog.jpg", false, &sixteenth, UINT32_MAX},
        {"progressive kept at a sixteenth through the file", "long-prog.jpg", false, &sixteenth,
         kFileModeAllocationLimit},
    };
    for (const Road& road : roads) {
        const RoadRun clean = RunRoad(road, -1);
        ASSERT_EQ(clean.decoded, 1) << road.name;
        ASSERT_GE(clean.readsAtQuestions.size(), 4u) << road.name;
        int previous = 0, longest = 0;
        for (int reads : clean.readsAtQuestions) {
            longest = std::max(longest, reads - previous);
            previous = reads;
        }
        longest = std::max(longest, clean.reads - previous);
        EXPECT_LE(longest, clean.reads / 4) << road.name;

        const RoadRun cancelled = RunRoad(road, 2);
        EXPECT_EQ(cancelled.decoded, 0) << road.name;
        EXPECT_EQ(cancelled.readsAtQuestions.size(), 2u) << road.name;
        EXPECT_LT(cancelled.reads, clean.reads) << road.name;
    }
}

}  // namespace
}  // namespace ebook::test
