#pragma once
// What the BMP and GIF decoders share: their gray formula and the way a
// palette index becomes a pixel.
#include <cstdint>

#include "PixelStore.h"

namespace ebook {

// The weights add up to 255, so white stays 255.
inline std::uint8_t GrayOf(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<std::uint8_t>((77 * red + 150 * green + 28 * blue) / 255);
}

struct GrayPalette {
    std::uint32_t count = 0;
    std::uint8_t gray[256] = {};
};

// A value other than black or white ends the image's bi-level state.
inline void PutGray(PixelStore& store, std::int64_t column, std::int64_t row, std::uint8_t gray) {
    if (column < 0 || row < 0 || column >= store.width || row >= store.height) return;
    if (gray != 0 && gray != 255) store.biLevel = 0;
    SetPixel(store, static_cast<std::int32_t>(column), static_cast<std::int32_t>(row), gray);
}

// Indexes beyond the palette leave the pixel black.
inline void PutPalettePixel(PixelStore& store, const GrayPalette& palette, std::int64_t column, std::int64_t row,
                            std::uint32_t index) {
    if (index >= palette.count) return;
    PutGray(store, column, row, palette.gray[index]);
}

}  // namespace ebook
