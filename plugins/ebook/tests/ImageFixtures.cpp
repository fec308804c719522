/*
 * Produces gray images from two independent sources so that tests can compare them: the output of
 * outside tools, parsed by GrayFromPnm, and the engine's decoder, read out by Snapshot. The
 * engine's decodes all pass through WithImageFile, which supplies the host, the allocation limit
 * and the leak check. The remaining functions edit JPEG bytes to make damaged or misleading files.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ImageConversion.h"
#include "LeaftonReader.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {

std::string ImageFixture(const std::string& name) {
    // The script runs on the first call, and later calls reuse the folder. If it fails, the
    // failure is reported in whichever test asked first.
    static const std::string folder = [] {
        const std::string dir = ScratchPath("image-fixtures");
        const std::string command =
            std::string("/usr/bin/python3 ") + LS_EBOOK_TESTS_DIR + "/make_image_fixtures.py '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return dir;
    }();
    return folder + "/" + name;
}

GrayImage GrayFromPnm(const std::string& pnm) {
    GrayImage image;
    std::size_t at = 0;
    // Skips white space and # comments up to the end of their line, then returns the next word, or
    // an empty string at the end of the data.
    auto token = [&]() -> std::string {
        while (at < pnm.size() && (isspace(static_cast<unsigned char>(pnm[at])) || pnm[at] == '#')) {
            if (pnm[at] == '#')
                while (at < pnm.size() && pnm[at] != '\n') ++at;
            else
                ++at;
        }
        std::size_t start = at;
        while (at < pnm.size() && !isspace(static_cast<unsigned char>(pnm[at]))) ++at;
        return pnm.substr(start, at - start);
    };
    const std::string magic = token();
    image.width = static_cast<std::uint32_t>(std::stoul(token()));
    image.height = static_cast<std::uint32_t>(std::stoul(token()));
    // P4 has no maxval, and the short circuit keeps its pixel data from being read as one. On this
    // and the later early returns ok stays false.
    if (magic != "P4" && token() != "255") return image;
    // Exactly one white-space byte ends the header. Skipping more could swallow pixels that happen
    // to have the value of a space.
    ++at;
    const auto* data = reinterpret_cast<const std::uint8_t*>(pnm.data()) + at;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    image.pixels.resize(n);
    if (magic == "P4") {
        // Bitmap rows are padded to whole bytes, so 37 pixels take 5. A set bit is black and
        // becomes 0.
        const std::size_t rowBytes = (image.width + 7) / 8;
        if (pnm.size() - at < rowBytes * image.height) return image;
        for (std::uint32_t y = 0; y < image.height; ++y)
            for (std::uint32_t x = 0; x < image.width; ++x)
                image.pixels[y * image.width + x] = (data[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    } else if (magic == "P5") {
        if (pnm.size() - at < n) return image;
        std::copy(data, data + n, image.pixels.begin());
    } else if (magic == "P6") {
        if (pnm.size() - at < 3 * n) return image;
        // The weights add up to 255, so white stays at 255 after the division.
        for (std::size_t i = 0; i < n; ++i)
            image.pixels[i] = static_cast<std::uint8_t>((77 * data[3 * i] + 150 * data[3 * i + 1] + 28 * data[3 * i + 2]) / 255);
    } else {
        return image;
    }
    image.ok = true;
    return image;
}

GrayImage Oracle(const std::string& command, const std::string& file) {
    return GrayFromPnm(RunCommand(command + " '" + file + "' 2>/dev/null"));
}

// Pixels are fetched through GetPixel because a store kept in the temporary file has no pixel
// buffer to copy from.
GrayImage Snapshot(PixelStore& store) {
    GrayImage image;
    image.ok = true;
    image.width = store.width;
    image.height = store.height;
    image.biLevel = store.biLevel;
    image.pixels.resize(static_cast<std::size_t>(store.width) * store.height);
    for (std::uint32_t y = 0; y < store.height; ++y)
        for (std::uint32_t x = 0; x < store.width; ++x)
            image.pixels[y * store.width + x] =
                static_cast<std::uint8_t>(GetPixel(store, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
    return image;
}

GrayImage DecodeBytes(const Bytes& bytes, StoreMode mode) {
    // No 32-bit request exceeds UINT32_MAX, so memory mode refuses nothing.
    return DecodeBytesWithin(bytes, mode == StoreMode::kTemporaryFile ? kFileModeAllocationLimit : UINT32_MAX);
}

void WithImageFile(const Bytes& bytes, std::uint32_t allocationLimit,
                   const std::function<void(ImageIoContext&, HostFile*)>& decode) {
    TestHost host;
    host.PutFile("mem:image", bytes);
    host.allocationLimit = allocationLimit;
    const HostIoTable& t = host.table();
    HostFile* file = t.open(t.userData, "mem:image", kOpenRead);
    HostFile* temporary = t.temporaryFile(t.userData);
    ImageIoContext context{&t, temporary, 0};
    decode(context, file);
    t.close(t.userData, temporary);
    t.close(t.userData, file);
    // Counted after both files are closed, so a block still alive was left by the decode callback.
    EXPECT_EQ(host.liveBlocks, 0);
}

GrayImage DecodeBytesWithin(const Bytes& bytes, std::uint32_t allocationLimit) {
    GrayImage image;
    WithImageFile(bytes, allocationLimit, [&](ImageIoContext& context, HostFile* file) {
        PixelStore store;
        if (DecodeImage(context, file, store)) {
            image = Snapshot(store);
            EXPECT_FALSE(store.failed);
            // Both sides are rounded up to a multiple of 8: 37 x 23 counts as 40 x 24 = 960 bytes,
            // which fits the 1536 limit. A larger store must have gone to the file.
            const std::uint64_t size = ((store.width + 7) & ~7ull) * ((store.height + 7) & ~7ull);
            if (size > allocationLimit) {
                EXPECT_EQ(store.pixels, nullptr);
            }
            FreePixelStore(store);
        }
        // This holds after a failed decode too, where FreePixelStore is not called here.
        EXPECT_EQ(store.cache, nullptr);
    });
    return image;
}

// The offset of the first segment with this marker, at its FF.
std::size_t FindMarker(const Bytes& jpeg, std::uint8_t marker) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == marker) return at;
        if (jpeg[at + 1] == 0xDA) break;
        // A segment's length counts its own two bytes but not the marker. The walk stops at the
        // scan header because entropy data without a length follows it.
        at += 2 + palmdb::GetU16BE(jpeg.data() + at + 2);
    }
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

Bytes WithClaimedSize(Bytes jpeg, std::uint8_t frameMarker, std::uint16_t width, std::uint16_t height) {
    const std::size_t sof = FindMarker(jpeg, frameMarker);
    // After the marker and length comes one precision byte, then the height at 5 and the width at
    // 7.
    palmdb::SetU16BE(jpeg.data() + sof + 5, height);
    palmdb::SetU16BE(jpeg.data() + sof + 7, width);
    return jpeg;
}

Bytes CutInsideFirstScan(const Bytes& jpeg) {
    const std::size_t sos = FindMarker(jpeg, 0xDA);
    const std::size_t start = sos + 2 + palmdb::GetU16BE(jpeg.data() + sos + 2);
    // FF 00 is a stuffed data byte, so the scan ends at an FF with another value behind it, which
    // includes a restart marker. Data from 600 to 1000 is cut at 800.
    std::size_t end = start;
    while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0)) ++end;
    return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>((start + end) / 2));
}

// Removes the two marker bytes and keeps the data around them, so the numbering skips one. With
// fewer than two markers the bytes come back unchanged.
Bytes WithoutSecondRestart(Bytes jpeg) {
    int seen = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7 && ++seen == 2) {
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(i), jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2));
            break;
        }
    return jpeg;
}

Bytes CutBeforeScan(const Bytes& jpeg, int scan) {
    int seen = 0;
    // Entropy data stuffs a zero after every FF, so FF DA is always a marker.
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && ++seen == scan)
            return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(i));
    ADD_FAILURE() << "no scan " << scan;
    return jpeg;
}

GrayImage DecodeFile(const std::string& file, StoreMode mode) { return DecodeBytes(ReadDiskFile(file), mode); }

}  // namespace ebook::test
