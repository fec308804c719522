#pragma once
// An image decoded straight into the size the book keeps: each pixel the
// decoder delivers is added, weighted by the area it shares with each kept
// pixel, into that pixel's sum, exactly as ScaleImage would weigh it later.
// Pixels never delivered add nothing, as black pixels would. The work then
// follows the pixels the file holds, and the memory or scratch space the
// kept size, however large a size the file claims.
#include <cstdint>

#include "PixelStore.h"

namespace ebook {

// The kept size of a width x height image under the context's preparation
// settings; false when the image is kept whole (or no settings are given).
bool KeptSize(const ImageIoContext& context, std::uint32_t width, std::uint32_t height, std::uint32_t& keptWidth,
              std::uint32_t& keptHeight);

// One delivered pixel of a store made at its kept size. Each pixel must be
// delivered at most once.
void AddToAreaSums(PixelStore& store, std::uint32_t column, std::uint32_t row, std::uint32_t value);

// Whole rows of delivered pixels from `row` on, `stride` bytes apart,
// weighed as their pixels would be one by one.
void AddRowsToAreaSums(PixelStore& store, std::uint32_t row, const std::uint8_t* samples, std::uint32_t count,
                       std::uint32_t stride);

// A rectangle of delivered pixels that all have one value, weighed as its
// pixels would be one by one.
void AddRectToAreaSums(PixelStore& store, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                       std::uint32_t rows, std::uint32_t value);

// A block of up to 8 x 8 delivered pixels, weighed as its pixels would be
// one by one; `samples` holds rows of 8, rowStride bytes apart, however few
// of them are delivered.
void AddBlockToAreaSums(PixelStore& store, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                        std::uint32_t rows, const std::uint8_t* samples, std::uint32_t rowStride);

// Turns the sums into the kept image's 8-bit pixels, as ScaleImage's
// result would be; the store then has the kept width and height.
int FinishAreaSums(PixelStore& store);

// An area's mean from its weighted sum, rounded half up.
inline std::uint64_t RoundedMean(std::uint64_t sum, std::uint64_t total) {
    const std::uint64_t value = sum / total;
    return 2 * (sum % total) >= total ? value + 1 : value;
}

}  // namespace ebook
