// The BMP, GIF and JPEG decoders against independent readers (netpbm,
// djpeg) on fixtures from PIL, cjpeg and jpegtran, in memory and through the
// temporary file, plus hand-made bytes for what the tools never write.
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "LeaftonReader.h"
#include "JpegHuffman.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

constexpr StoreMode kModes[] = {StoreMode::kMemory, StoreMode::kTemporaryFile};
const char* ModeName(StoreMode mode) { return mode == StoreMode::kMemory ? "memory" : "file"; }

// The ASSERT lines end this helper but not the test that called it, so a loop over fixtures
// carries on with its next file. Sizes are settled before pixels because the loop below indexes
// both buffers with one counter.
void ExpectSameImage(const GrayImage& got, const GrayImage& expected, const std::string& what) {
    ASSERT_TRUE(expected.ok) << what << ": no oracle image";
    ASSERT_TRUE(got.ok) << what << ": decode failed";
    ASSERT_EQ(got.width, expected.width) << what;
    ASSERT_EQ(got.height, expected.height) << what;
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
        if (got.pixels[i] != expected.pixels[i] && differing++ == 0) first = i;
    // The message is built only when the check fails, so an empty image does not reach the
    // division by its width. Pixels are stored row by row: with a width of 6, index 8 is reported
    // as (2, 1).
    EXPECT_EQ(differing, 0u) << what << ": first at (" << first % got.width << ", " << first / got.width
                             << ") got " << int(got.pixels[first]) << " expected " << int(expected.pixels[first]);
}

TEST(BmpDecoder, MatchesNetpbmInBothStoreModes) {
    const struct {
        const char* file;
        const char* oracleFile;  // the twin netpbm reads, when it cannot read the file itself
        int biLevel;
    } cases[] = {
        {"pal1.bmp", nullptr, 0},          {"pal4.bmp", nullptr, 0},
        {"pal8.bmp", nullptr, 0},          {"pal1-v4.bmp", nullptr, 0},
        {"pal4-v5.bmp", nullptr, 0},       {"pal8-v5.bmp", nullptr, 0},
        {"rgb24.bmp", nullptr, 0},         {"photo.bmp", nullptr, 0},
        {"bw1.bmp", nullptr, 1},           {"bw1-rle.bmp", "bw1.bmp", 1},
        {"pal4-comp1.bmp", "pal4-comp0.bmp", 0}, {"used2.bmp", "used2-twin.bmp", 0},
    };
    for (const auto& c : cases) {
        // The reader runs once per case, outside the mode loop. Where a twin is named, it must
        // hold the same picture pixel for pixel, since the decoder reads one file and netpbm the
        // other.
        const GrayImage expected = Oracle("bmptopnm", ImageFixture(c.oracleFile ? c.oracleFile : c.file));
        for (StoreMode mode : kModes) {
            const GrayImage got = DecodeFile(ImageFixture(c.file), mode);
            ExpectSameImage(got, expected, std::string(c.file) + " " + ModeName(mode));
            EXPECT_EQ(got.biLevel, c.biLevel) << c.file;
        }
    }
}

TEST(BmpDecoder, RefusesTopDownDeepAndCompressedTrueColour) {
    for (const char* file : {"topdown.bmp", "rgb16.bmp", "rgb32.bmp", "rgb24-rle.bmp"})
        EXPECT_FALSE(DecodeFile(ImageFixture(file), StoreMode::kMemory).ok) << file;
    // A zero width is not a decode failure: the size is reported and there are no pixels. Such an
    // image is turned away later, since PrepareImage returns false for an empty store and the
    // conversion fails.
    const GrayImage empty = DecodeFile(ImageFixture("width0.bmp"), StoreMode::kMemory);
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 5u);
}

// A bitmap of the given depth and compression around hand-written pixel
// data, with a palette of the gray values 0, 10, 20, ...
Bytes HandBmp(std::int32_t width, std::int32_t height, int bits, int compression, const Bytes& data) {
    const std::uint32_t colours = 1u << bits;
    Bytes b = {'B', 'M'};
    auto le32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    auto le16 = [&](std::uint32_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    le32(0);
    le32(0);
    // Offset of the pixel data: 14 bytes of file header, 40 of info header and 4 per palette
    // entry, so 118 at 4 bits and 1078 at 8 bits.
    le32(54 + 4 * colours);
    le32(40);
    le32(static_cast<std::uint32_t>(width));
    le32(static_cast<std::uint32_t>(height));
    le16(1);
    le16(static_cast<std::uint32_t>(bits));
    le32(static_cast<std::uint32_t>(compression));
    for (int i = 0; i < 5; ++i) le32(0);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // The product wraps at 256, so the grays rise in order just up to index 25. The tests stay
        // at or below 15, which is also the largest single hex digit.
        const std::uint8_t g = static_cast<std::uint8_t>(10 * i);
        b.insert(b.end(), {g, g, g, 0});
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(BmpDecoder, RunLengthCodesPlaceTheirPixels) {
    // Rows listed top first; values are palette index x 10.
    const struct {
        const char* name;
        int bits;
        // A bitmap's rows run from the bottom up, so the first codes land in the second string of
        // rows. In the first case 3, 1 writes 111 on the bottom row, 0, 0 moves up a line, and 2,
        // 2 then 1, 5 write 225 on the top row.
        Bytes data;
        std::vector<std::string> rows;  // one character per pixel: index in hex, '.' untouched (0)
    } cases[] = {
        {"rle8 runs and end of line", 8, {3, 1, 0, 0, 2, 2, 1, 5}, {"225...", "111..."}},
        {"rle8 delta", 8, {0, 2, 2, 1, 2, 7, 0, 1}, {"..77..", "......"}},
        {"rle8 odd absolute run and its pad", 8, {0, 3, 1, 2, 3, 0, 1, 4}, {"......", "1234.."}},
        {"rle8 even absolute run", 8, {0, 4, 9, 8, 7, 6, 0, 1}, {"......", "9876.."}},
        {"rle8 past the right edge dropped", 8, {8, 3, 0, 0, 1, 5}, {"5.....", "333333"}},
        {"rle8 data ends early", 8, {2, 4}, {"......", "44...."}},
        {"rle4 alternating nibbles", 4, {5, 0x12, 0, 1}, {"......", "12121."}},
        {"rle4 absolute run with pad", 4, {0, 3, 0xAB, 0xC0, 0, 1}, {"......", "ABC..."}},
        {"rle4 absolute run of 5 (3 bytes, pad)", 4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 1, 0xE0}, {"E.....", "12345."}},
        {"rle4 delta then run", 4, {0, 2, 3, 1, 2, 0xFF}, {"...FF.", "......"}},
    };
    for (const auto& c : cases) {
        // Compression 1 is the 8-bit run-length form and 2 the 4-bit one. An absolute run is
        // padded to an even number of bytes: five 4-bit pixels take 3 bytes and a pad, while three
        // take 2 and need no further byte.
        const GrayImage got = DecodeBytes(HandBmp(6, 2, c.bits, c.bits == 8 ? 1 : 2, c.data), StoreMode::kMemory);
        ASSERT_TRUE(got.ok) << c.name;
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::uint32_t x = 0; x < 6; ++x) {
                const char ch = c.rows[y][x];
                const int expected = ch == '.' ? 0 : 10 * std::stoi(std::string(1, ch), nullptr, 16);
                EXPECT_EQ(got.pixels[y * 6 + x], expected) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(BmpDecoder, ShortRowsEndEarlyAndKeepTheRest) {
    // Two rows of 8-bit pixels, the top row cut after two pixels.
    Bytes data = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8};
    // Rows are padded to a multiple of 4 bytes, so the bottom row takes 8 bytes, 1 to 6 and two
    // pads. The remaining 7 and 8 begin the top row, which becomes 70, 80 and four zeros and comes
    // first in the result.
    const GrayImage got = DecodeBytes(HandBmp(6, 2, 8, 0, data), StoreMode::kMemory);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.pixels, (Bytes{70, 80, 0, 0, 0, 0, 10, 20, 30, 40, 50, 60}));
}

TEST(GifDecoder, MatchesNetpbmInBothStoreModes) {
    const struct {
        const char* file;
        int biLevel;
    } cases[] = {{"plain.gif", 0}, {"interlaced.gif", 0}, {"animated.gif", 0}, {"bw.gif", 1}, {"gray.gif", 0}};
    for (const auto& c : cases) {
        const GrayImage expected = Oracle("giftopnm", ImageFixture(c.file));
        for (StoreMode mode : kModes) {
            const GrayImage got = DecodeFile(ImageFixture(c.file), mode);
            ExpectSameImage(got, expected, std::string(c.file) + " " + ModeName(mode));
            EXPECT_EQ(got.biLevel, c.biLevel) << c.file;
        }
    }
}

TEST(GifDecoder, TransparentIndexShowsWhite) {
    GrayImage expected = Oracle("giftopnm", ImageFixture("transparent.gif"));
    const std::string alphaFile = ScratchPath("transparent-alpha.pbm");
    RunCommand("giftopnm -alphaout='" + alphaFile + "' '" + ImageFixture("transparent.gif") + "' >/dev/null");
    const Bytes alphaBytes = ReadDiskFile(alphaFile);
    const GrayImage alpha = GrayFromPnm(std::string(alphaBytes.begin(), alphaBytes.end()));
    ASSERT_TRUE(alpha.ok);
    std::size_t transparent = 0;
    for (std::size_t i = 0; i < alpha.pixels.size(); ++i)
        if (alpha.pixels[i] == 0) {
            expected.pixels[i] = 255;
            ++transparent;
        }
    // Without at least one masked pixel, the comparison would also pass for a decoder that ignores
    // transparency.
    EXPECT_GT(transparent, 0u);
    ExpectSameImage(DecodeFile(ImageFixture("transparent.gif"), StoreMode::kMemory), expected, "transparent");
}

// A GIF with a 4-entry gray palette (0, 85, 170, 255) around raw LZW codes.
Bytes HandGif(std::uint16_t width, std::uint16_t height, bool interlaced, const std::vector<int>& codes,
              int codeSize = 2, bool globalTable = true) {
    // Signature and screen descriptor take 13 bytes. In the flags byte 0x80 announces the global
    // table, and the low bits, here 1, give its size as 2 to the power 1 + 1, or 4 entries.
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
               static_cast<std::uint8_t>(globalTable ? 0x81 : 0x01), 0, 0};
    if (globalTable)
        for (int g : {0, 85, 170, 255}) b.insert(b.end(), {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g)});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
                       static_cast<std::uint8_t>(interlaced ? 0x40 : 0)});
    b.push_back(static_cast<std::uint8_t>(codeSize));
    // Pack the codes with the decoder's growing width.
    Bytes packed;
    std::uint32_t accumulator = 0;
    // With code size 2, code 4 clears the table, 5 ends the stream and 6 is the first free entry.
    // Codes therefore begin 3 bits wide and next begins at 6.
    int bits = 0, width_ = codeSize + 1, next = (1 << codeSize) + 2;
    bool previous = false;
    for (int code : codes) {
        // New codes go in above the bits still waiting, so the lowest bits leave first. Codes 4, 0
        // and 1 at 3 bits each give 4 + 0 + 64, a first byte of 68, with one bit left over.
        accumulator |= static_cast<std::uint32_t>(code) << bits;
        bits += width_;
        while (bits >= 8) {
            packed.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
        // A clear code is written at the width in force before it, and the reset applies from the
        // next code on. That is why this test comes after the packing.
        if (code == (1 << codeSize)) {
            width_ = codeSize + 1;
            next = (1 << codeSize) + 2;
            previous = false;
            continue;
        }
        // The first code after a clear adds no table entry, as there is no previous string to
        // extend; each later one adds an entry until the table holds 4096. For codes 4, 0, 1, 2,
        // 3, 5, next reaches 7 at code 1 and 8 at code 2, so 3 and 5 are written with 4 bits. The
        // width stops at 12.
        if (previous && next < 4096 && ++next == (1 << width_) && width_ < 12) ++width_;
        previous = true;
    }
    if (bits) packed.push_back(static_cast<std::uint8_t>(accumulator));
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), packed.begin() + static_cast<std::ptrdiff_t>(i), packed.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    b.insert(b.end(), {0, 0x3B});
    return b;
}

TEST(GifDecoder, LzwStreamsOfEveryShape) {
    const struct {
        const char* name;
        std::uint16_t width, height;
        bool interlaced;
        // In 4, 1, 6, 5 the 6 is not in the table yet when it is read, so it means the previous
        // string plus that string's first pixel. The output is 1 and then 1, 1, and the fourth
        // pixel stays 0.
        std::vector<int> codes;
        Bytes expected;  // palette indexes
        bool globalTable = true;
    } cases[] = {
        {"literals", 2, 2, false, {4, 0, 1, 2, 3, 5}, {0, 1, 2, 3}},
        {"string codes and KwKwK", 4, 1, false, {4, 1, 6, 5}, {1, 1, 1, 0}},
        {"clear code mid-stream", 3, 1, false, {4, 2, 4, 3, 3, 5}, {2, 3, 3}},
        {"cut short: black below", 2, 2, false, {4, 3, 3}, {3, 3, 0, 0}},
        {"code beyond the table stops", 2, 2, false, {4, 1, 7, 2}, {1, 0, 0, 0}},
        {"pixels past the image dropped", 1, 1, false, {4, 2, 3, 3, 5}, {2}},
        {"interlaced rows 0, 4, 2, 1, 3", 1, 5, true, {4, 0, 1, 2, 3, 3, 5}, {0, 3, 2, 3, 1}},
        {"no colour table: a gray ramp", 2, 1, false, {4, 1, 3, 5}, {1, 3}, false},
    };
    // For a height of 5, interlaced rows arrive in the order 0, 4, 2, 1, 3. The pixels 0, 1, 2, 3,
    // 3 therefore end up from top to bottom as 0, 3, 2, 3, 1.
    for (const auto& c : cases) {
        const GrayImage got = DecodeBytes(HandGif(c.width, c.height, c.interlaced, c.codes, 2, c.globalTable), StoreMode::kMemory);
        // A stream that is cut short, or holds code 7 while 6 is the next free entry, still counts
        // as decoded; the pixels it did not reach are black.
        ASSERT_TRUE(got.ok) << c.name;
        Bytes expected;
        for (std::uint8_t index : c.expected) expected.push_back(static_cast<std::uint8_t>(85 * index));
        EXPECT_EQ(got.pixels, expected) << c.name;
    }
}

TEST(GifDecoder, AFullTableKeepsTwelveBitCodes) {
    // 4100 literals with no clear code: the table fills at 4096 entries and
    // the codes stay 12 bits wide; every pixel still arrives.
    std::vector<int> codes = {4};
    Bytes expected;
    // 4400 literals are 100 x 44 pixels. The first adds no table entry and the next 4090 raise the
    // count from 6 to 4096, so the last 309 are read with a full table.
    for (int i = 0; i < 4400; ++i) {
        codes.push_back(i % 4);
        expected.push_back(static_cast<std::uint8_t>(85 * (i % 4)));
    }
    codes.push_back(5);
    const GrayImage got = DecodeBytes(HandGif(100, 44, false, codes), StoreMode::kMemory);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.pixels, expected);
}

TEST(GifDecoder, RefusesWhatItCannotStart) {
    Bytes trailerFirst = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    Bytes unknownBlock = trailerFirst;
    unknownBlock.back() = 0x99;
    Bytes endInExtension = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xF9, 4, 1};
    Bytes badCodeSize = HandGif(1, 1, false, {4, 0, 5});
    // The index adds up the header, the palette and the image descriptor, 13 + 12 + 10 = 35, which
    // is where HandGif puts the code size. It depends on the 4-entry palette being written.
    badCodeSize[13 + 12 + 10] = 9;
    for (const Bytes* bytes : {&trailerFirst, &unknownBlock, &endInExtension, &badCodeSize})
        EXPECT_FALSE(DecodeBytes(*bytes, StoreMode::kMemory).ok);
}

TEST(JpegDecoder, EqualsDjpegAccurateIntegerGrayscale) {
    const char* files[] = {"q90-420.jpg",     "q90-422.jpg",      "q90-444.jpg",     "gray.jpg",
                           "tiny.jpg",        "odd.jpg",          "restart.jpg",     "optimized.jpg",
                           "progressive.jpg", "progressive-restart.jpg", "progressive-gray.jpg",
                           "q16bit.jpg",      "q90-420-prog.jpg", "q90-444-prog.jpg", "odd-prog.jpg"};
    for (const char* file : files) {
        // The -dct int option picks the accurate integer transform and -grayscale keeps the
        // luminance alone. The comparison has no tolerance, so the decoder's rounding has to give
        // the same values as djpeg's.
        const GrayImage expected = Oracle("djpeg -dct int -grayscale", ImageFixture(file));
        for (StoreMode mode : kModes) {
            const GrayImage got = DecodeFile(ImageFixture(file), mode);
            ExpectSameImage(got, expected, std::string(file) + " " + ModeName(mode));
            EXPECT_EQ(got.biLevel, 0) << file;
        }
    }
}

// A progressive image gathers its values partly in the image's own buffer;
// here that buffer is in memory and the rest goes to the temporary file.
TEST(JpegDecoder, ProgressiveValuesBesideAnImageInMemory) {
    for (const char* file : {"progressive.jpg", "progressive-restart.jpg", "progressive-gray.jpg", "q90-420-prog.jpg"}) {
        const GrayImage expected = Oracle("djpeg -dct int -grayscale", ImageFixture(file));
        // Width and height are rounded up to whole 8 x 8 blocks, as 35 x 27 would become 40 x 32,
        // or 1280 bytes. The allowance therefore covers the padded image and not just its visible
        // pixels.
        const std::uint32_t imageBytes = ((expected.width + 7) & ~7u) * ((expected.height + 7) & ~7u);
        ExpectSameImage(DecodeBytesWithin(ReadDiskFile(ImageFixture(file)), imageBytes), expected, file);
    }
}

TEST(JpegDecoder, ProgressiveTwinsDecodeToTheSameImage) {
    for (const char* name : {"q90-420", "q90-444", "odd"}) {
        const GrayImage sequential = DecodeFile(ImageFixture(std::string(name) + ".jpg"), StoreMode::kMemory);
        ExpectSameImage(DecodeFile(ImageFixture(std::string(name) + "-prog.jpg"), StoreMode::kMemory), sequential, name);
    }
}

TEST(JpegDecoder, RefusesWhatItDoesNotDecode) {
    const Bytes base = ReadDiskFile(ImageFixture("q90-420.jpg"));
    const std::size_t sof = FindMarker(base, 0xC0);
    Bytes exif = base;
    exif[3] = 0xE1;
    Bytes precision12 = base;
    precision12[sof + 4] = 12;
    Bytes lossless = base;
    lossless[sof + 1] = 0xC3;
    Bytes thumbnail = base;
    thumbnail[18] = 2;
    thumbnail[19] = 2;
    // A second frame header before the first scan.
    Bytes twoFrames = base;
    const std::size_t sofLength = 2 + palmdb::GetU16BE(base.data() + sof + 2);
    twoFrames.insert(twoFrames.begin() + static_cast<std::ptrdiff_t>(sof), base.begin() + static_cast<std::ptrdiff_t>(sof),
                     base.begin() + static_cast<std::ptrdiff_t>(sof + sofLength));
    Bytes quantizationSelector = base;
    // The first component's entry starts at byte 10 with its id and sampling factors. The byte
    // after those names its quantization table, and tables are numbered 0 to 3.
    quantizationSelector[sof + 10 + 2] = 4;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"exif start", exif},
        {"precision 12", precision12},
        {"lossless frame", lossless},
        {"thumbnail larger than APP0", thumbnail},
        {"second frame header", twoFrames},
        {"quantization selector 4", quantizationSelector},
        {"arithmetic coding", ReadDiskFile(ImageFixture("arithmetic.jpg"))},
    };
    for (const auto& c : cases) EXPECT_FALSE(DecodeBytes(c.bytes, StoreMode::kMemory).ok) << c.name;
}

TEST(JpegDecoder, SixteenBitQuantizationAndWideFrames) {
    // Every 8-bit DQT table rewritten with 16-bit values: the same image.
    const Bytes base = ReadDiskFile(ImageFixture("q90-420.jpg"));
    Bytes wide(base.begin(), base.begin() + 2);
    std::size_t at = 2;
    // The walk ends at the first scan header, since entropy-coded data follows it and has no
    // lengths to step by.
    while (at + 4 <= base.size() && base[at] == 0xFF && base[at + 1] != 0xDA) {
        const std::size_t length = palmdb::GetU16BE(base.data() + at + 2);
        if (base[at + 1] != 0xDB) {
            wide.insert(wide.end(), base.begin() + static_cast<std::ptrdiff_t>(at),
                        base.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        } else {
            Bytes tables;
            for (std::size_t t = at + 4; t < at + 2 + length; t += 65) {
                tables.push_back(static_cast<std::uint8_t>(0x10 | (base[t] & 15)));
                for (int i = 1; i <= 64; ++i) tables.insert(tables.end(), {0, base[t + i]});
            }
            wide.insert(wide.end(), {0xFF, 0xDB, static_cast<std::uint8_t>((tables.size() + 2) >> 8),
                                     static_cast<std::uint8_t>(tables.size() + 2)});
            wide.insert(wide.end(), tables.begin(), tables.end());
        }
        at += 2 + length;
    }
    wide.insert(wide.end(), base.begin() + static_cast<std::ptrdiff_t>(at), base.end());
    // Proves that at least one table was rewritten; otherwise the next check would compare a file
    // with itself.
    ASSERT_GT(wide.size(), base.size());
    ExpectSameImage(DecodeBytes(wide, StoreMode::kMemory), DecodeBytes(base, StoreMode::kMemory), "16-bit DQT");

    // 24000 samples per line: a sequential file decodes (what its data
    // covers), a progressive one cannot have its coefficient planes.
    for (const char* file : {"q90-444.jpg", "progressive.jpg"}) {
        Bytes bytes = ReadDiskFile(ImageFixture(file));
        const bool progressive = std::string(file) == "progressive.jpg";
        const std::size_t sof = FindMarker(bytes, progressive ? 0xC2 : 0xC0);
        // Counted from the marker's FF, height is at bytes 5 and 6 and width at 7 and 8. The scan
        // data stays as it was, so it covers just part of the widened frame.
        palmdb::SetU16BE(bytes.data() + sof + 7, 24000);
        const GrayImage got = DecodeBytes(bytes, StoreMode::kMemory);
        EXPECT_EQ(got.ok, !progressive) << file;
        if (got.ok) {
            EXPECT_EQ(got.width, 24000u);
        }
    }
}

TEST(JpegDecoder, HuffmanTablesThatCannotBeTreesFailTheirSegment) {
    HuffmanTable overflow;
    overflow.counts[0] = 3;  // three codes of one bit
    EXPECT_FALSE(BuildHuffmanTree(overflow));
    // Codes 0 to 254 at 16 bits share their first 8 bits. That path takes 8 branching nodes, and
    // the 8 levels below it need 1 + 2 + 4 and so on up to 128, another 255, which makes 263.
    HuffmanTable crowded;
    crowded.counts[15] = 255;  // 255 codes of 16 bits need more than 256 nodes
    for (int i = 0; i < 255; ++i) crowded.symbols[i] = static_cast<std::uint8_t>(i);
    EXPECT_FALSE(BuildHuffmanTree(crowded));
    // At 8 bits there is no shared path, so the branching nodes come to 255 and stay within the
    // 256.
    HuffmanTable full;
    full.counts[7] = 255;  // 255 codes of 8 bits fit exactly
    EXPECT_TRUE(BuildHuffmanTree(full));

    // Through a file: the first DHT's first length count made too large.
    Bytes jpeg = ReadDiskFile(ImageFixture("q90-420.jpg"));
    const std::size_t dht = FindMarker(jpeg, 0xC4);
    // After the marker, the length and the table's id, byte 5 holds the number of 1-bit codes.
    // Three of them cannot be placed, as in the first table above, and the whole file must be
    // refused.
    jpeg[dht + 5] = 3;
    jpeg[dht + 6] = static_cast<std::uint8_t>(jpeg[dht + 6] > 0 ? jpeg[dht + 6] - 1 : 0);
    EXPECT_FALSE(DecodeBytes(jpeg, StoreMode::kMemory).ok);
}

TEST(JpegDecoder, ASecondFrameBetweenProgressiveScansKeepsTheScansSoFar) {
    const Bytes progressive = ReadDiskFile(ImageFixture("progressive.jpg"));
    const std::size_t sof = FindMarker(progressive, 0xC2);
    const Bytes frame(progressive.begin() + static_cast<std::ptrdiff_t>(sof),
                      progressive.begin() + static_cast<std::ptrdiff_t>(sof + 2 + palmdb::GetU16BE(progressive.data() + sof + 2)));
    // Find the second scan's SOS: after the first SOS, the next FF DA.
    std::size_t first = 0, second = 0;
    // In entropy-coded data an FF is followed by 00 or a restart marker, so the pair FF DA is not
    // met inside a scan. Zero can stand for not found, because index 0 holds the start marker.
    for (std::size_t i = 0; i + 1 < progressive.size(); ++i)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) {
            if (!first) first = i;
            else if (!second) second = i;
        }
    ASSERT_GT(second, first);
    Bytes withFrame = progressive;
    withFrame.insert(withFrame.begin() + static_cast<std::ptrdiff_t>(second), frame.begin(), frame.end());
    // The reference ends where the second scan header begins, with an end marker added. It holds
    // the first scan alone, and the file with the extra frame must decode to the same pixels.
    Bytes cut(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(second));
    cut.insert(cut.end(), {0xFF, 0xD9});
    const GrayImage expected = DecodeBytes(cut, StoreMode::kMemory);
    ExpectSameImage(DecodeBytes(withFrame, StoreMode::kMemory), expected, "second frame");
    const GrayImage complete = DecodeBytes(progressive, StoreMode::kMemory);
    // If the later scans changed nothing, the equality above would hold even for a decoder that
    // ignored the extra frame.
    EXPECT_NE(expected.pixels, complete.pixels);
}

TEST(JpegDecoder, TruncationAndMissingRestartMarkers) {
    const Bytes sequential = ReadDiskFile(ImageFixture("q90-444.jpg"));
    const GrayImage whole = DecodeBytes(sequential, StoreMode::kMemory);
    // Cut in the middle of the entropy data: the rows before the cut are
    // those of the whole file, and the decode still succeeds.
    Bytes cut(sequential.begin(), sequential.begin() + static_cast<std::ptrdiff_t>(sequential.size() * 2 / 3));
    const GrayImage truncated = DecodeBytes(cut, StoreMode::kMemory);
    ASSERT_TRUE(truncated.ok);
    // Pixels are stored row by row, so 16 * width is the top 16 rows. The rest is not compared, as
    // the row where the data runs out depends on the file.
    EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.begin() + 16 * whole.width, truncated.pixels.begin()));
    const GrayImage oracle = Oracle("djpeg -dct int -grayscale", ImageFixture("q90-444.jpg"));
    EXPECT_TRUE(std::equal(oracle.pixels.begin(), oracle.pixels.begin() + 16 * oracle.width, truncated.pixels.begin()));

    // A restart marker removed: the sequential image stops there, the
    // progressive decode fails.
    const GrayImage restart = DecodeFile(ImageFixture("restart.jpg"), StoreMode::kMemory);
    const GrayImage missing = DecodeBytes(WithoutSecondRestart(ReadDiskFile(ImageFixture("restart.jpg"))), StoreMode::kMemory);
    ASSERT_TRUE(missing.ok);
    // Two MCU rows of 4:2:0 (32 pixel rows) come before the second marker.
    EXPECT_TRUE(std::equal(restart.pixels.begin(), restart.pixels.begin() + 32 * restart.width, missing.pixels.begin()));
    EXPECT_NE(restart.pixels, missing.pixels);
    EXPECT_FALSE(DecodeBytes(WithoutSecondRestart(ReadDiskFile(ImageFixture("progressive-restart.jpg"))), StoreMode::kMemory).ok);
}

}  // namespace
}  // namespace ebook::test
