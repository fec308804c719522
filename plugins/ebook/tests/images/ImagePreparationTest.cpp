// The pixel store in both modes, image preparation (sizes, exact scaling,
// contrast, dithering, threshold), the bitmap record read back by
// palmtopnm, and image sources converted end to end into image-only
// databases.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ConvertDocument.h"
#include "HostCalls.h"
#include "ImageConversion.h"
#include "ImageFixtures.h"
#include "ImagePreparation.h"
#include "LeaftonReader.h"
#include "palmdb/ByteOrder.h"
#include "plugins/shell/ScratchFile.h"

namespace ebook::test {
namespace {

// A store over a test host, in memory or forced into the temporary file.
struct StoreBench {
    // The allocation limit is set before any store exists, so CreatePixelStore finds too little
    // memory and falls back on the file. The file is opened in both modes, and context starts with
    // none of its bytes handed out.
    explicit StoreBench(StoreMode mode = StoreMode::kMemory) {
        if (mode == StoreMode::kTemporaryFile) host.allocationLimit = kFileModeAllocationLimit;
        temporary = host.table().temporaryFile(host.table().userData);
        context = {&host.table(), temporary, 0};
    }
    // The store goes before the file that may hold its pages. This also runs for a bench whose own
    // store was never created, as in the region test, so freeing an empty store has to do nothing.
    ~StoreBench() {
        FreePixelStore(store);
        host.table().close(host.table().userData, temporary);
    }
    void Fill(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels, int biLevel = 0) {
        ASSERT_TRUE(CreatePixelStore(context, store, width, height));
        store.biLevel = biLevel;
        // Pixels come row by row. With a width of 0 the loop does not run, so the remainder and
        // division by width are not reached.
        for (std::uint32_t i = 0; i < width * height; ++i)
            SetPixel(store, static_cast<std::int32_t>(i % width), static_cast<std::int32_t>(i / width), pixels[i]);
    }
    // context points into host, so a copied bench would reach into the original's host; the object
    // has to stay where it was made.
    TestHost host;
    HostFile* temporary;
    ImageIoContext context;
    PixelStore store;
};

TEST(PixelStore, ClampsBoundsAndKeepsPagesThroughSlotConflicts) {
    for (StoreMode mode : {StoreMode::kMemory, StoreMode::kTemporaryFile}) {
        StoreBench bench(mode);
        PixelStore& s = bench.store;
        ASSERT_TRUE(CreatePixelStore(bench.context, s, 200, 100));
        EXPECT_EQ(s.pixels == nullptr, mode == StoreMode::kTemporaryFile);
        // Values are clamped to a byte, 300 to 255 and -5 to 0. Writes outside 200 x 100 are
        // dropped and reads there give 0, so neither 77 may come back.
        SetPixel(s, 3, 0, 300);
        SetPixel(s, 4, 0, -5);
        SetPixel(s, 200, 0, 77);
        SetPixel(s, -1, 5, 77);
        EXPECT_EQ(GetPixel(s, 3, 0), 255);
        EXPECT_EQ(GetPixel(s, 4, 0), 0);
        EXPECT_EQ(GetPixel(s, 200, 0), 0);
        EXPECT_EQ(GetPixel(s, 0, 100), 0);
        EXPECT_EQ(GetPixel(s, -1, 5), 0);
        // Pages 61 apart share a slot: each write must survive the other.
        for (int round = 0; round < 3; ++round)
            for (int k = 0; k < 5; ++k) SetPixel(s, (k * 61 * 8) % 200, (k * 61 * 8) / 200, 10 * k + round);
        // Position k * 488 in row order gives (0,0), (88,2), (176,4), (64,7) and (152,9). The last
        // round wrote 10 * k + 2, so for k = 3 the pixel at (64,7) must read 32 although the
        // others used the slot in between.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(GetPixel(s, (k * 61 * 8) % 200, (k * 61 * 8) / 200), 10 * k + 2);

        PixelStore wide;
        // A wide store holds signed 16-bit values and does not clamp: -1234 comes back as it is,
        // while 0x12345 loses its upper bits and reads 0x2345.
        ASSERT_TRUE(CreateWidePixelStore(bench.context, wide, 16, 16));
        SetPixel(wide, 1, 1, -1234);
        SetPixel(wide, 2, 1, 0x12345);
        EXPECT_EQ(GetPixel(wide, 1, 1), -1234);
        EXPECT_EQ(GetPixel(wide, 2, 1), 0x2345);
        FreePixelStore(wide);
    }
}

TEST(PixelStore, LimitsAndTemporaryFileRegions) {
    StoreBench bench(StoreMode::kTemporaryFile);
    PixelStore s;
    EXPECT_FALSE(CreatePixelStore(bench.context, s, 32001, 1));
    EXPECT_FALSE(CreateWidePixelStore(bench.context, s, 1, 23001));
    EXPECT_TRUE(CreatePixelStore(bench.context, s, 0, 0));
    FreePixelStore(s);
    // Regions are placed one after another...
    ASSERT_TRUE(CreatePixelStore(bench.context, s, 40, 40));
    EXPECT_EQ(s.cache->regionOffset, 0);
    PixelStore second;
    // A row is rounded up to a multiple of 8, so 45 x 40 takes 48 * 40 = 1920 bytes. The region
    // starts at 1600, right behind the 40 x 40 one, and the total grows to 3520.
    ASSERT_TRUE(CreatePixelStore(bench.context, second, 45, 40));
    EXPECT_EQ(second.cache->regionOffset, 1600);
    EXPECT_EQ(bench.context.temporaryFileSize, 1600u + 48u * 40u);
    FreePixelStore(second);
    FreePixelStore(s);
    // ...and one that would end past the host's 32-bit seek range fails
    // instead of wrapping onto an earlier region.
    bench.context.temporaryFileSize = 0x7FFFF000u;
    // 64 x 64 takes 4096 bytes, or 0x1000, and would end at 0x80000000, one more than the largest
    // signed 32-bit value. A refused store must leave the file size unchanged, its cache pointer
    // null and no block allocated.
    EXPECT_FALSE(CreatePixelStore(bench.context, s, 64, 64));
    EXPECT_EQ(bench.context.temporaryFileSize, 0x7FFFF000u);
    EXPECT_EQ(s.cache, nullptr);
    EXPECT_EQ(bench.host.liveBlocks, 0);
    // No temporary file at all.
    bench.context.temporaryFile = nullptr;
    bench.context.temporaryFileSize = 0;
    EXPECT_FALSE(CreatePixelStore(bench.context, s, 40, 40));
}

TEST(PixelStore, AFailedPageTransferMarksTheStoreAndTheImageIsLeftOut) {
    // A clean decode in file mode, then the same with one host read or
    // write failing somewhere inside the pixel pages.
    const Bytes jpeg = ReadDiskFile(ImageFixture("big.jpg"));
    int reads = 0, writes = 0;
    {
        TestHost host;
        host.allocationLimit = kEngineFileModeAllocationLimit;
        host.PutFile("mem:in.jpg", jpeg);
        ConversionRequest request;
        request.host = &host.table();
        request.sourcePath = "mem:in.jpg";
        request.destinationPath = "mem:out";
        ASSERT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess);
        // The clean run counts the host calls. The runs below repeat the same conversion on the
        // same input, so a fault placed at half of either count falls in the middle of the work.
        reads = host.calls.read;
        writes = host.calls.write;
    }
    for (bool failWrite : {false, true}) {
        TestHost host;
        host.allocationLimit = kEngineFileModeAllocationLimit;
        host.PutFile("mem:in.jpg", jpeg);
        if (failWrite)
            host.faults.write = writes / 2;
        else
            host.faults.read = reads / 2;
        ConversionRequest request;
        request.host = &host.table();
        request.sourcePath = "mem:in.jpg";
        request.destinationPath = "mem:out";
        // One lost page is enough to fail the conversion, and the failure path must still remove
        // the output, free its blocks and close its handles.
        EXPECT_EQ(ConvertDocument(request, host.Environment()), kEngineConversionFailed) << failWrite;
        EXPECT_FALSE(host.Exists("mem:out"));
        EXPECT_EQ(host.liveBlocks, 0);
        EXPECT_EQ(host.openHandles, 0);
    }
}

TEST(PrepareImage, TargetWidthsAndTheRecordLimit) {
    OptionBlock on;  // ScaleImages on, MaxWidth 156
    OptionBlock off;
    off.scaleImages = 0;
    const struct {
        const char* name;
        const OptionBlock& options;
        std::uint32_t width, height, target, rows;
    } cases[] = {
        {"156 wide keeps its width", on, 156, 80, 156, 80},
        {"300 x 100 to MaxWidth", on, 300, 100, 156, 52},
        {"narrower than MaxWidth", on, 100, 30, 100, 30},
        {"2000 x 3000 unscaled: the size rule", off, 2000, 3000, 576, 864},
        {"size rule then MaxWidth", on, 2000, 32000, 156, 2496},
        {"size rule overshoot steps down by 16", off, 30014, 100, 12368, 42},
        {"e below 4 gives 16", off, 40, 32000, 16, 12800},
    };
    for (const auto& c : cases) {
        const std::uint32_t target = TargetWidth(c.options, c.width, c.height);
        EXPECT_EQ(target, c.target) << c.name;
        // Rows are rounded up, so 12368 * 100 / 30014 = 41.2 gives 42. An image is not enlarged:
        // when the target is not smaller than the width, the height stays as it is.
        const std::uint64_t rows = target < c.width ? (std::uint64_t{target} * c.height + c.width - 1) / c.width : c.height;
        EXPECT_EQ(rows, c.rows) << c.name;
        // A width of 12368 takes 1546 bytes a row, and 16 + 42 * 1546 = 64948 fits. One step
        // wider, 12384 takes 1548 bytes a row and would give 65032.
        EXPECT_LE(16 + rows * BitmapRowBytes(std::min(target, c.width)), 65000u) << c.name;
    }
}

// Brute force over every source pixel with the covered areas as exact
// fractions of a pixel: the model ScaleImage must equal.
std::vector<std::uint8_t> ScaleModel(const std::vector<std::uint8_t>& in, std::uint64_t w, std::uint64_t h,
                                     std::uint64_t d) {
    // The height is rounded up, so the two directions can scale differently. 10 x 7 to width 3
    // gives 2.1 and therefore 3 rows, a ratio of 10/3 across and 7/3 down.
    const std::uint64_t rows = (d * h + w - 1) / w;
    std::vector<std::uint8_t> out(d * rows);
    for (std::uint64_t y = 0; y < rows; ++y)
        for (std::uint64_t x = 0; x < d; ++x) {
            // Areas in units of 1/(d * rows) of a source pixel.
            unsigned __int128 sum = 0, area = 0;
            for (std::uint64_t r = 0; r < h; ++r)
                for (std::uint64_t c = 0; c < w; ++c) {
                    // Across the image a source column is d units wide and an output column w
                    // units. For 10 to 3, output column 0 spans 0 to 10, and source columns 0 to 3
                    // overlap it by 3, 3, 3 and 1. The types are signed because columns that do
                    // not meet give a negative overlap.
                    const std::int64_t cx = std::min<std::int64_t>((c + 1) * d, (x + 1) * w) -
                                            std::max<std::int64_t>(c * d, x * w);
                    const std::int64_t cy = std::min<std::int64_t>((r + 1) * rows, (y + 1) * h) -
                                            std::max<std::int64_t>(r * rows, y * h);
                    // Both factors are tested before they are multiplied, since two negative
                    // overlaps would give a positive area.
                    if (cx <= 0 || cy <= 0) continue;
                    sum += static_cast<unsigned __int128>(cx * cy) * in[r * w + c];
                    area += static_cast<unsigned __int128>(cx * cy);
                }
            // The overlaps of one output pixel must fill its w * h units exactly, which checks the
            // model itself before it is used to judge ScaleImage.
            EXPECT_EQ(static_cast<std::uint64_t>(area), w * h);
            std::uint64_t value = static_cast<std::uint64_t>(sum / area);
            // Rounds to the nearest value with halves going up: a sum of 105 over an area of 70
            // gives 1 and leaves 35, twice 35 reaches 70, and the result is 2.
            if (2 * (sum % area) >= area) ++value;
            out[y * d + x] = static_cast<std::uint8_t>(value);
        }
    return out;
}

TEST(PrepareImage, ScaleImageEqualsTheExactAreaModel) {
    std::mt19937 random(5);
    const struct {
        std::uint32_t w, h, d;
    } sizes[] = {{10, 7, 3}, {37, 23, 16}, {100, 3, 99}, {9, 40, 4}, {64, 64, 63}, {13, 1, 5}};
    for (const auto& size : sizes)
        for (StoreMode mode : {StoreMode::kMemory, StoreMode::kTemporaryFile}) {
            std::vector<std::uint8_t> pixels(size.w * size.h);
            for (auto& p : pixels) p = static_cast<std::uint8_t>(random());
            StoreBench bench(mode);
            bench.Fill(size.w, size.h, pixels);
            // ScaleImage replaces the store's contents, so the snapshot has the new size. The
            // height is not checked by itself, but a wrong one would make the pixel vectors differ
            // in length.
            ASSERT_TRUE(ScaleImage(bench.host.table(), bench.store, size.d));
            const GrayImage got = Snapshot(bench.store);
            const auto expected = ScaleModel(pixels, size.w, size.h, size.d);
            EXPECT_EQ(got.width, size.d);
            EXPECT_EQ(got.pixels, expected) << size.w << "x" << size.h << " to " << size.d;
        }
}

TEST(PrepareImage, GrayAndBiLevelImagesThroughTheSettings) {
    const std::vector<std::uint8_t> gray128(16 * 16, 128);
    const struct {
        const char* name;
        int contrast, dither, biLevel;
        std::vector<std::uint8_t> pixels;
        int expectWhite;  // -1: a mix of black and white
    } cases[] = {
        {"128 plain becomes white", 0, 0, 0, gray128, 256},
        {"128 with the curve becomes 89, then black", 1, 0, 0, gray128, 0},
        {"128 dithered is a pattern", 0, 1, 0, gray128, -1},
        {"bi-level store is never dithered", 1, 1, 1, gray128, 256},
    };
    for (const auto& c : cases) {
        StoreBench bench;
        // 16 x 16 is below the default MaxWidth of 156, so no scaling mixes in. The bi-level case
        // has the contrast curve and dithering switched on and still comes out white, which shows
        // that both are skipped: with the curve, 128 would have turned black.
        bench.Fill(16, 16, c.pixels, c.biLevel);
        OptionBlock options;
        options.improveContrast = c.contrast;
        options.dither = c.dither;
        ASSERT_TRUE(PrepareImage(options, bench.store)) << c.name;
        const GrayImage got = Snapshot(bench.store);
        int white = 0;
        for (std::uint8_t p : got.pixels) {
            EXPECT_TRUE(p == 0 || p == 255) << c.name;
            white += p == 255;
        }
        // A mid gray should dither to about half white. The bounds, a quarter and three quarters
        // of the 256 pixels, leave the exact pattern open.
        if (c.expectWhite >= 0)
            EXPECT_EQ(white, c.expectWhite) << c.name;
        else
            EXPECT_TRUE(white > 64 && white < 192) << c.name << ": " << white;
    }
    StoreBench empty;
    // With no pixels there is nothing to prepare, so an empty store is refused here although the
    // bitmap decoder accepts one.
    empty.Fill(0, 3, {});
    EXPECT_FALSE(PrepareImage(OptionBlock{}, empty.store));
}

TEST(PrepareImage, DecodedBitmapsKeepOrLoseTheirBiLevelState) {
    // A 1-bit image keeps its exact pattern through preparation; a gray
    // 24-bit one is dithered into a mix.
    for (const char* file : {"bw1.bmp", "rgb24.bmp"}) {
        TestHost host;
        const HostIoTable& t = host.table();
        HostFile* in = t.open(t.userData, ImageFixture(file).c_str(), kOpenRead);
        ImageIoContext context{&t, nullptr, 0};
        PixelStore store;
        ASSERT_TRUE(DecodeImage(context, in, store));
        const GrayImage before = Snapshot(store);
        ASSERT_TRUE(PrepareImage(OptionBlock{}, store));
        const GrayImage after = Snapshot(store);
        if (before.biLevel == 1)
            EXPECT_EQ(after.pixels, before.pixels) << file;
        else
            EXPECT_EQ(before.biLevel, 0) << file;
        FreePixelStore(store);
        t.close(t.userData, in);
    }
}

TEST(WriteBitmapRecord, PalmtopnmReadsTheRowsBack) {
    std::mt19937 random(9);
    std::vector<std::uint8_t> pixels(21 * 5);
    for (auto& p : pixels) p = (random() & 1) ? 255 : 0;
    StoreBench bench;
    bench.Fill(21, 5, pixels);
    TestHost& host = bench.host;
    const std::string path = ScratchPath("bitmap21x5.palm");
    HostFile* out = host.table().open(host.table().userData, path.c_str(), kOpenCreate);
    ASSERT_TRUE(WriteBitmapRecord(host.table(), bench.store, out, 0));
    host.table().close(host.table().userData, out);
    const Bytes bitmap = ReadDiskFile(path);
    ASSERT_EQ(bitmap.size(), 16u + 4 * 5);
    // Width 21, height 5 and 4 bytes per row, each as two big-endian bytes. 21 bits need 3 bytes
    // and rows are kept to an even length, hence 4.
    EXPECT_EQ(Bytes(bitmap.begin(), bitmap.begin() + 16), (Bytes{0, 21, 0, 5, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Bits past the width are black.
    for (int row = 0; row < 5; ++row) {
        // A set bit is black. 21 pixels use two bytes and the top 5 bits of the third, which
        // leaves its low 3 bits and the whole fourth byte as filler.
        EXPECT_EQ(bitmap[16 + 4 * row + 2] & 0x07, 0x07);
        EXPECT_EQ(bitmap[16 + 4 * row + 3], 0xFF);
    }
    const GrayImage back = Oracle("palmtopnm", path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.pixels, pixels);

    // Over 65000 bytes: refused.
    StoreBench big;
    big.Fill(2000, 300, std::vector<std::uint8_t>(2000 * 300, 255));
    EXPECT_FALSE(WriteBitmapRecord(big.host.table(), big.store, big.temporary, 0));
}

ConversionRequest ImageRequest(TestHost& host, const char* source, const char* destination) {
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = source;
    request.destinationPath = destination;
    std::strcpy(request.databaseName, "An image");
    return request;
}

TEST(ConvertImageFile, AnImageSourceBecomesAnImageOnlyDatabase) {
    // 80 x 40, 24-bit: the template, a 16-byte header and 40 rows of 10.
    std::vector<std::uint8_t> bmp = ReadDiskFile(ImageFixture("photo.bmp"));
    TestHost host;
    // Paths in the scratch folder are used because Perl and tail, run below as separate programs,
    // read the result from disk.
    const std::string source = ScratchPath("image-source.bmp");
    const std::string destination = ScratchPath("image-only.pdb");
    host.PutFile(source, bmp);
    ConversionRequest request = ImageRequest(host, source.c_str(), destination.c_str());
    request.options.maxWidth = 80;
    ASSERT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess);
    const Bytes db = host.File(destination);
    // photo.bmp is 120 x 90: scaled to 80 x 60.
    ASSERT_EQ(db.size(), 252u + 16 + 60 * 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(db.data())), "An image");
    for (std::size_t at : {36, 40, 160}) EXPECT_EQ(palmdb::GetU32BE(db.data() + at), kTestClock) << at;
    // Record 4 starts at 230 and holds the width at 244 and the height at 246. Record 5 starts at
    // 250 with two bytes of its own, and the bitmap header at 252 repeats the size; the two must
    // agree.
    EXPECT_EQ(palmdb::GetU16BE(db.data() + 244), 80);
    EXPECT_EQ(palmdb::GetU16BE(db.data() + 246), 60);
    EXPECT_EQ(Bytes(db.begin() + 252, db.begin() + 258), (Bytes{0, 80, 0, 60, 0, 10}));
    // Golden bytes of the fixed part, dates, name and size masked.
    Bytes fixed(db.begin(), db.begin() + 252);
    std::memset(fixed.data(), 0, 32);
    for (std::size_t at : {36, 40, 160}) palmdb::SetU32BE(fixed.data() + at, 0);
    fixed[244] = fixed[245] = fixed[246] = fixed[247] = 0;
    const std::string hex = [&] {
        std::string s;
        char b[3];
        for (std::uint8_t v : fixed) {
            std::snprintf(b, sizeof b, "%02x", v);
            s += b;
        }
        return s;
    }();
    // The six entries give offsets 128, 192, 208, 216, 230 and 250, so the first five records are
    // 64, 16, 8, 14 and 20 bytes long and the last runs to the end of the file. A change in one
    // record's length moves the offsets after it.
    EXPECT_EQ(hex, std::string(64, '0') +                                          // name
                       "0000" "0100" + std::string(16 + 32, '0') +                   // attributes, version, dates..
                       "546f476f" "546f476f" "0000000000000000" "0006"               // type, creator, seed, count
                       "0000008000000000" "000000c000010000" "000000d000020000"      // record entries
                       "000000d800030000" "000000e600040000" "000000fa00050000" "0000"
                       "0040000101000100546f476f00000001" "00080003000300010004000000040001"  // record 0
                       "00000000000100000000000000000000" "00000005000100000000000000000000"
                       "0401000300243820000000000c1ffdd2"                         // record 1
                       "0402000100000002"                                         // record 2
                       "0000000000010000000100030000"                             // record 3
                       "000000000001000003800" "00c0008" "00000000" "0000"        // record 4
                       "0201");                                                   // record 5
    // Palm::PDB reads six records of the right lengths.
    const std::string dump = RunCommand(
        "perl -MPalm::PDB -MPalm::Raw -e '$p = Palm::PDB->new; $p->Load($ARGV[0]); "
        "print join(\" \", $p->{name}, $p->{type}, $p->{creator}, scalar @{$p->{records}}), \"\\n\"; "
        "print join(\" \", map { length $_->{data} } @{$p->{records}}), \"\\n\"' " + destination);
    EXPECT_EQ(dump, "An image ToGo ToGo 6\n64 16 8 14 20 " + std::to_string(2 + 16 + 600) + "\n");
    const std::string png = ScratchPath("image-only-photo.png");
    // tail counts from 1, so +253 starts at offset 252, the bitmap header. The PNG is for looking
    // at and is not checked.
    RunCommand("tail -c +253 '" + destination + "' | palmtopnm | pnmtopng > '" + png + "'");
}

TEST(ConvertImageFile, AVeryWideImageStillFitsItsRecord) {
    // 30014 x 100, unscaled: the size rule alone would give 12384 x 42,
    // 65032 bytes; the width steps down to 12368.
    const std::uint32_t width = 30014, height = 100, rowLength = (width + 31) / 32 * 4;
    // The pixels start at 14 + 40 + 8 = 62, the 8 being a black and a white palette entry. A row
    // of 30014 bits is padded to a multiple of 4 bytes, which makes 3752.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0};
    for (std::uint32_t v : {width, height}) for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    bmp.insert(bmp.end(), {1, 0, 1, 0});
    bmp.resize(54, 0);
    bmp.insert(bmp.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t i = 0; i < rowLength; ++i) bmp.push_back(static_cast<std::uint8_t>((row & 1) ? 0xF0 : 0x3C));
    TestHost host;
    host.PutFile("mem:wide.bmp", bmp);
    ConversionRequest request = ImageRequest(host, "mem:wide.bmp", "mem:out");
    request.options.scaleImages = 0;
    ASSERT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess);
    const Bytes db = host.File("mem:out");
    EXPECT_EQ(palmdb::GetU16BE(db.data() + 244), 12368);
    EXPECT_EQ(palmdb::GetU16BE(db.data() + 246), 42);
    EXPECT_EQ(db.size(), 252u + 16 + 42 * 1546);
}

TEST(ConvertImageFile, EveryFailureGives106AndLeavesNoFile) {
    const Bytes bmp = ReadDiskFile(ImageFixture("photo.bmp"));
    Bytes zeroSize = ReadDiskFile(ImageFixture("width0.bmp"));
    const struct {
        const char* name;
        Bytes source;
        // The number names which call of that kind fails, and empty braces leave the host working.
        // With memory to spare the first write is the template; under the allocation limit the
        // first write is already a page of pixels, so the same number tests another path.
        Faults faults;
        std::uint32_t allocationLimit;
    } cases[] = {
        {"0 x 5 image", zeroSize, {}, UINT32_MAX},
        {"undecodable bitmap", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, UINT32_MAX},
        {"template write fails", bmp, Faults{.write = 1}, UINT32_MAX},
        {"bitmap write fails", bmp, Faults{.write = 3}, UINT32_MAX},
        {"pixels fit neither memory nor the scratch stream", ReadDiskFile(ImageFixture("big.bmp")), Faults{.write = 1},
         kEngineFileModeAllocationLimit},
        {"store allocation fails", bmp, Faults{.allocate = 1}, UINT32_MAX},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile("mem:in.bmp", c.source);
        host.faults = c.faults;
        host.allocationLimit = c.allocationLimit;
        EXPECT_EQ(ConvertDocument(ImageRequest(host, "mem:in.bmp", "mem:out"), host.Environment()),
                  kEngineConversionFailed)
            << c.name;
        EXPECT_FALSE(host.Exists("mem:out")) << c.name;
        EXPECT_FALSE(host.Exists(plugin_shell::ScratchPathFor("mem:out"))) << c.name;
        EXPECT_EQ(host.liveBlocks, 0) << c.name;
        EXPECT_EQ(host.openHandles, 0) << c.name;
    }
}

TEST(ConvertImageFile, GifAndJpegSourcesInBothStoreModes) {
    for (const char* file : {"big.gif", "big.jpg", "big-prog.jpg", "big.bmp"}) {
        Bytes results[2];
        int writes[2];
        for (int mode = 0; mode < 2; ++mode) {
            TestHost host;
            if (mode) host.allocationLimit = kEngineFileModeAllocationLimit;
            host.PutFile("mem:in", ReadDiskFile(ImageFixture(file)));
            ASSERT_EQ(ConvertDocument(ImageRequest(host, "mem:in", "mem:out"), host.Environment()), kEngineSuccess)
                << file;
            results[mode] = host.File("mem:out");
            writes[mode] = host.calls.write;
        }
        // Pixel pages went through the scratch stream.
        EXPECT_GT(writes[1], writes[0]) << file;
        EXPECT_EQ(results[0], results[1]) << file;
        ASSERT_GT(results[0].size(), 268u) << file;
        // For a look: the bitmap as a PNG in the scratch folder.
        const std::string bitmap = ScratchPath(std::string("image-source-") + file + ".palm");
        WriteDiskFile(bitmap, Bytes(results[0].begin() + 252, results[0].end()));
        RunCommand("palmtopnm '" + bitmap + "' | pnmtopng > '" + bitmap + ".png'");
    }
}

TEST(UpdateCrc32, TheReflectedRegisterWithoutInversions) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The standard check value is the complement of the register.
    EXPECT_EQ(~UpdateCrc32(9, check, 0xFFFFFFFF), 0xCBF43926u);
    // No data leaves the register as it was. As nothing is inverted on the way in or out, a long
    // input can be split over several calls by passing the last result back in.
    EXPECT_EQ(UpdateCrc32(0, check, 0x1234), 0x1234u);
}

}  // namespace
}  // namespace ebook::test
