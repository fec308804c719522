#pragma once
// Image fixtures made by tools outside the engine, the oracles that read
// them (netpbm, djpeg), and the engine's decoders run on them in memory or
// in temporary-file mode.
#include <cstdint>
#include <functional>
#include <string>

#include "PixelStore.h"
#include "TestHost.h"

namespace ebook::test {

// The folder the fixture script filled (made once per test run).
std::string ImageFixture(const std::string& name);

struct GrayImage {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t biLevel = -1;
    Bytes pixels;
};

// What a netpbm tool writes (P4, P5 or P6, maxval 255) as gray, the RGB
// kinds through the decoders' own gray formula.
GrayImage GrayFromPnm(const std::string& pnm);
// `command file` run and its output read as PNM.
GrayImage Oracle(const std::string& command, const std::string& file);

enum class StoreMode { kMemory, kTemporaryFile };

// The gray image the engine's sniffing decoder makes of the file.
GrayImage DecodeFile(const std::string& file, StoreMode mode);
GrayImage DecodeBytes(const Bytes& bytes, StoreMode mode);
// With every allocation larger than allocationLimit refused.
GrayImage DecodeBytesWithin(const Bytes& bytes, std::uint32_t allocationLimit);

// Reads a whole store.
GrayImage Snapshot(PixelStore& store);

// Hands a decode the bytes as an open file and a context over a fresh
// temporary file, every allocation larger than allocationLimit refused;
// afterwards no host block may be left.
void WithImageFile(const Bytes& bytes, std::uint32_t allocationLimit,
                   const std::function<void(ImageIoContext&, HostFile*)>& decode);

// The offset of the first segment with this marker, at its FF.
std::size_t FindMarker(const Bytes& jpeg, std::uint8_t marker);
// The JPEG with its frame header (of this marker) claiming another size.
Bytes WithClaimedSize(Bytes jpeg, std::uint8_t frameMarker, std::uint16_t width, std::uint16_t height);
// The JPEG up to the middle of its first scan's data.
Bytes CutInsideFirstScan(const Bytes& jpeg);

// The JPEG bytes without their second restart marker.
Bytes WithoutSecondRestart(Bytes jpeg);
// The JPEG bytes before its n-th scan header (counted from 1): a file cut
// between scans.
Bytes CutBeforeScan(const Bytes& jpeg, int scan);

// Leaves the page cache and the small blocks of image work (one row's sums
// for scaling) in memory and sends every larger pixel buffer to the
// temporary file, whose pages are then small enough that even these images
// move through it.
constexpr std::uint32_t kFileModeAllocationLimit = 1536;
static_assert(sizeof(PageCache) <= kFileModeAllocationLimit);
// For whole conversions, which allocate more than the page cache first:
// the "big" fixtures' pixel buffers lie above it.
constexpr std::uint32_t kEngineFileModeAllocationLimit = 64 * 1024;

}  // namespace ebook::test
