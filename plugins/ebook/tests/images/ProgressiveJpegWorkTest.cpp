// A progressive JPEG's cost and its questions to the host: wherever its
// kept component's values fit in memory it gives the same kept image as its
// baseline twin; kept at an eighth of its size or less without that memory
// it is made from each block's lowest terms, close to the exact kept image
// and within a small part of the scratch space its coefficients would take;
// and every decoding road asks the host whether to go on while it reads the
// scans, and stops when told to.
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

// The kept gray image of a file's bytes under the options, before
// contrast, dithering and threshold, on a host that refuses larger blocks.
GrayImage KeptImage(const Bytes& bytes, const OptionBlock& options, std::uint32_t allocationLimit = UINT32_MAX) {
    GrayImage image;
    WithImageFile(bytes, allocationLimit, [&](ImageIoContext& context, HostFile* in) {
        context.preparation = &options;
        PixelStore store;
        if (!DecodeImage(context, in, store)) return;
        if (!store.keptWidth || FinishAreaSums(store)) image = Snapshot(store);
        FreePixelStore(store);
    });
    return image;
}

Bytes Book(const std::string& file, const OptionBlock& options) {
    TestHost host;
    host.PutFile("mem:in", ReadDiskFile(ImageFixture(file)));
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "mem:in";
    request.destinationPath = "mem:out";
    request.options = options;
    EXPECT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess) << file;
    return host.File("mem:out");
}

TEST(ProgressiveKeptSize, TwinsGiveTheSameBookWhereverTheValuesFitInMemory) {
    OptionBlock unscaled;
    unscaled.scaleImages = 0;
    const struct {
        const char* name;
        const char* twin;  // the baseline file; its progressive twin ends "-prog"
        OptionBlock options;
    } cases[] = {
        // 156 wide: a kept pixel spans a little more than a block, so
        // nearly every block straddles a kept pixel's edge.
        {"just past an eighth", "panels1256", {}},
        {"a common photo size", "panels1920", {}},
        {"kept at a third", "long", unscaled},
    };
    for (const auto& c : cases) {
        const std::string twin = c.twin;
        const Bytes baseline = Book(twin + ".jpg", c.options);
        ASSERT_GT(baseline.size(), 252u + 16) << c.name;
        EXPECT_EQ(Book(twin + "-prog.jpg", c.options), baseline) << c.name;
    }
}

// Where the host has no memory for the kept component's whole plane, an
// image kept at an eighth or less is made from each block's lowest terms:
// a block's light lands on the right side of a kept pixel's edge, and only
// finer detail inside a block is lost. The measure is the exact kept image
// of the same data, at ratios just past those where a kept pixel spans a
// whole number of blocks; the bound is the largest measured (a mean of
// 0.58 and a largest difference of 6), with a little room.
TEST(ProgressiveKeptSize, WithoutMemoryForTheValuesTheLowTermsStayCloseToTheExactImage) {
    // Every plane of these pictures is refused; the other stores fit.
    constexpr std::uint32_t kNoPlane = 1u << 20;
    const Bytes panels1256 = ReadDiskFile(ImageFixture("panels1256-prog.jpg"));
    const Bytes panels1920 = ReadDiskFile(ImageFixture("panels1920-prog.jpg"));
    // Before the luminance's first refinement: its AC terms at a quarter
    // of their precision, its DC at half.
    const Bytes betweenScans = CutBeforeScan(panels1256, 6);
    const struct {
        const char* name;
        const Bytes& file;
        std::uint16_t maxWidth;
    } cases[] = {
        {"1256 just past 8", panels1256, 156},   {"1256 just past 12", panels1256, 104},
        {"1256 just past 16", panels1256, 78},   {"1256 just past 50", panels1256, 25},
        {"1920 just past 8", panels1920, 239},   {"1920 just past 12", panels1920, 159},
        {"1920 just past 16", panels1920, 119},  {"1920 just past 50", panels1920, 38},
        {"1256 cut between scans", betweenScans, 156},
    };
    for (const auto& c : cases) {
        OptionBlock options;
        options.maxWidth = c.maxWidth;
        const GrayImage exact = KeptImage(c.file, options);
        const GrayImage low = KeptImage(c.file, options, kNoPlane);
        ASSERT_TRUE(exact.ok) << c.name;
        ASSERT_TRUE(low.ok) << c.name;
        ASSERT_EQ(low.width, c.maxWidth) << c.name;
        ASSERT_EQ(low.height, exact.height) << c.name;
        int largest = 0;
        long total = 0;
        for (std::size_t i = 0; i < exact.pixels.size(); ++i) {
            const int difference = std::abs(int(low.pixels[i]) - int(exact.pixels[i]));
            largest = std::max(largest, difference);
            total += difference;
        }
        const double mean = static_cast<double>(total) / static_cast<double>(exact.pixels.size());
        // Close, and not equal: the cheaper road was taken.
        EXPECT_GT(total, 0) << c.name;
        EXPECT_LE(largest, 7) << c.name << ", mean " << mean;
        EXPECT_LE(mean, 0.65) << c.name << ", largest " << largest;
    }

    // Through the temporary file, the same image as in memory.
    OptionBlock options;
    const GrayImage inMemory = KeptImage(panels1256, options, kNoPlane);
    ASSERT_TRUE(inMemory.ok);
    EXPECT_EQ(KeptImage(panels1256, options, kFileModeAllocationLimit).pixels, inMemory.pixels);

    // A restart marker missing fails the decode on this road too.
    EXPECT_FALSE(KeptImage(WithoutSecondRestart(ReadDiskFile(ImageFixture("panels1256-prog-restart.jpg"))), options,
                           kNoPlane)
                     .ok);
    EXPECT_TRUE(KeptImage(ReadDiskFile(ImageFixture("panels1256-prog-restart.jpg")), options, kNoPlane).ok);
}

// On a host that gives no large block of memory, both twins convert within
// 3 MB of scratch space, under a third of what the progressive one's whole
// coefficient plane (2 bytes a pixel) would take; the progressive one's
// scratch file is written a page of 64 KB at a time or less often.
TEST(ProgressiveKeptSize, ScratchSpaceFollowsTheKeptSize) {
    for (const char* file : {"long.jpg", "long-prog.jpg"}) {
        TestHost host;
        host.allocationLimit = kEngineFileModeAllocationLimit;
        host.temporaryFileCap = 3u << 20;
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
        // No memory for the whole plane: the low terms, in memory and
        // through the file.
        {"progressive kept at a sixteenth from its low terms", "long-prog.jpg", false, &sixteenth, 1u << 20},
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
