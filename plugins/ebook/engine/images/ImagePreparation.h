#pragma once
// Decoded gray images made into the handheld's 1-bit bitmaps: scaled to
// the wanted width and the record size limit, contrast-corrected, dithered
// and thresholded, then written as a bitmap record.
#include <cstdint>

#include "ConversionRequest.h"
#include "PixelStore.h"

namespace ebook {

constexpr std::uint32_t kMaxBitmapBytes = 65000;
constexpr std::uint32_t kBitmapHeaderSize = 16;

// Even bytes per row, as the handheld's bitmaps have them.
inline std::uint32_t BitmapRowBytes(std::uint32_t width) { return (width + 15) / 16 * 2; }

// The width the image is brought to before thresholding.
std::uint32_t TargetWidth(const OptionBlock& options, std::uint32_t width, std::uint32_t height);
// The height an image of width x height gets at the target width, rounded up.
std::uint64_t ScaledHeight(std::uint64_t width, std::uint64_t height, std::uint64_t target);

// Fails only for a side of 0 or above 32000 (or a damaged store); leaves
// every pixel 0 or 255.
int PrepareImage(const OptionBlock& options, PixelStore& store);

// Area averaging to a smaller width, exact in 64 bits.
int ScaleImage(const HostIoTable& host, PixelStore& store, std::uint32_t targetWidth);
void ApplyContrastCurve(PixelStore& store);
void DiffuseError(PixelStore& store);
void ThresholdImage(PixelStore& store);

int WriteBitmapRecord(const HostIoTable& host, PixelStore& store, HostFile* stream, std::uint32_t offset);

}  // namespace ebook
