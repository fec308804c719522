// The JPEG decoder's rows handed out as they are finished, against the
// image the same decoder stores: whole files, files that stop early or fail,
// and a sink that stops the decode.
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "JpegDecoder.h"

namespace ebook::test {
namespace {

// Gathers the rows, checking that they come after Begin and never past the
// height; stops the decode after stopAfter calls of Rows.
class GatheringSink : public GrayRowSink {
public:
    bool Begin(std::uint32_t width, std::uint32_t height) override {
        ++begins;
        image.width = width;
        image.height = height;
        return true;
    }
    bool Rows(const std::uint8_t* samples, std::uint32_t count, std::uint32_t stride) override {
        EXPECT_EQ(begins, 1);
        EXPECT_GE(stride, image.width);
        for (std::uint32_t y = 0; y < count; ++y)
            image.pixels.insert(image.pixels.end(), samples + y * stride, samples + y * stride + image.width);
        EXPECT_LE(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
        return ++calls != stopAfter;
    }

    GrayImage image;
    int begins = 0;
    int calls = 0;
    int stopAfter = -1;
};

struct RowsResult {
    int decoded = 0;
    GrayImage image;
    int calls = 0;
};

RowsResult DecodeRows(const Bytes& bytes, std::uint32_t allocationLimit, int stopAfter = -1) {
    RowsResult result;
    WithImageFile(bytes, allocationLimit, [&](ImageIoContext& context, HostFile* file) {
        GatheringSink sink;
        sink.stopAfter = stopAfter;
        result.decoded = DecodeJpegRows(context, file, sink);
        result.image = sink.image;
        result.image.ok = result.decoded != 0;
        result.calls = sink.calls;
    });
    return result;
}

Bytes CutAt(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

TEST(JpegRows, EqualTheStoredImage) {
    const Bytes q444 = ReadDiskFile(ImageFixture("q90-444.jpg"));
    const Bytes q420prog = ReadDiskFile(ImageFixture("q90-420-prog.jpg"));
    const struct {
        std::string name;
        Bytes bytes;
        bool progressive;
    } cases[] = {
        {"4:2:0", ReadDiskFile(ImageFixture("q90-420.jpg")), false},
        {"4:2:2", ReadDiskFile(ImageFixture("q90-422.jpg")), false},
        {"4:4:4", q444, false},
        {"one component", ReadDiskFile(ImageFixture("gray.jpg")), false},
        {"smaller than a block", ReadDiskFile(ImageFixture("tiny.jpg")), false},
        {"odd size", ReadDiskFile(ImageFixture("odd.jpg")), false},
        {"optimized tables", ReadDiskFile(ImageFixture("optimized.jpg")), false},
        {"restarts", ReadDiskFile(ImageFixture("restart.jpg")), false},
        {"a restart missing", WithoutSecondRestart(ReadDiskFile(ImageFixture("restart.jpg"))), false},
        {"cut in the entropy data", CutAt(q444, q444.size() * 2 / 3), false},
        {"progressive", q420prog, true},
        {"progressive odd size", ReadDiskFile(ImageFixture("odd-prog.jpg")), true},
        {"progressive cut", CutAt(q420prog, q420prog.size() * 2 / 3), true},
    };
    for (const auto& c : cases) {
        const GrayImage stored = DecodeBytes(c.bytes, StoreMode::kMemory);
        const RowsResult rows = DecodeRows(c.bytes, UINT32_MAX);
        ASSERT_EQ(rows.decoded != 0, stored.ok) << c.name;
        if (!stored.ok) continue;
        EXPECT_EQ(rows.image.width, stored.width) << c.name;
        EXPECT_EQ(rows.image.height, stored.height) << c.name;
        EXPECT_TRUE(rows.image.pixels == stored.pixels) << c.name;
        // With little memory a progressive image is gathered in the
        // temporary file and read back row by row; a sequential one needs
        // memory for one row of MCUs and fails cleanly without it.
        const RowsResult fromFile = DecodeRows(c.bytes, kFileModeAllocationLimit);
        if (c.progressive) EXPECT_TRUE(fromFile.decoded) << c.name;
        if (fromFile.decoded) EXPECT_TRUE(fromFile.image.pixels == stored.pixels) << c.name;
    }
}

TEST(JpegRows, ASinkThatStopsEndsTheDecode) {
    for (const char* file : {"q90-420.jpg", "q90-420-prog.jpg"}) {
        const RowsResult rows = DecodeRows(ReadDiskFile(ImageFixture(file)), UINT32_MAX, 1);
        EXPECT_EQ(rows.decoded, 0) << file;
        EXPECT_EQ(rows.calls, 1) << file;
    }
}

}  // namespace
}  // namespace ebook::test
