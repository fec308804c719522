/*
 * Turns a decoded gray store into black and white in place, then writes it as a 1-bit bitmap
 * record. PrepareImage runs the steps in a fixed order: scale to the chosen width, or finish a
 * store that has a kept width, then contrast, error diffusion and threshold. The steps share one
 * PixelStore, whose failed flag is tested at entry and exit. WriteBitmapRecord relies on the
 * threshold, since it takes exactly 0 as black.
 */
#include "ImagePreparation.h"

#include <cstring>

#include "AreaSums.h"
#include "HostCalls.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

constexpr std::uint64_t kSizeRuleBytes = 64000;

constexpr std::uint8_t kContrastCurve[256] = {
    0,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,    //
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,    //
    1,   1,   1,   1,   1,   1,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,   //
    11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,   //
    27,  28,  29,  30,  31,  32,  32,  33,  34,  35,  35,  36,  37,  39,  39,  40,   //
    41,  42,  43,  44,  45,  46,  47,  47,  48,  49,  50,  51,  52,  53,  54,  55,   //
    56,  57,  58,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,   //
    71,  72,  73,  74,  75,  76,  77,  78,  80,  81,  82,  83,  85,  86,  87,  88,   //
    89,  90,  91,  93,  94,  95,  96,  97,  99,  100, 101, 102, 103, 105, 106, 107,  //
    108, 110, 112, 114, 115, 116, 118, 120, 122, 124, 126, 128, 130, 132, 134, 136,  //
    138, 140, 143, 145, 147, 149, 152, 154, 156, 159, 161, 164, 166, 169, 171, 174,  //
    176, 178, 179, 181, 183, 185, 186, 188, 189, 190, 192, 194, 196, 198, 200, 202,  //
    204, 206, 208, 210, 212, 214, 217, 219, 221, 224, 227, 230, 232, 235, 237, 239,  //
    242, 245, 248, 251, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,  //
    254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,  //
    254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 255,
};

// Rounds down by counting up from 0: 2666 gives 51, since 51 * 51 = 2601 and 52 * 52 = 2704.
std::uint64_t IntegerSquareRoot(std::uint64_t value) {
    std::uint64_t root = 0;
    while ((root + 1) * (root + 1) <= value) ++root;
    return root;
}

// A maxWidth of 0 means no limit, and the setting can narrow an image but not widen it.
bool HasMaxWidthBelow(const OptionBlock& options, std::uint32_t width) {
    return options.scaleImages && options.maxWidth != 0 && options.maxWidth < width;
}

// The share of a unit interval [cell, cell + 1) scaled by `unit` that the
// output interval [start, end) covers; all in the same scaled units.
inline std::uint64_t Overlap(std::uint64_t cellStart, std::uint64_t cellEnd, std::uint64_t start,
                             std::uint64_t end) {
    const std::uint64_t from = cellStart > start ? cellStart : start;
    const std::uint64_t to = cellEnd < end ? cellEnd : end;
    return to > from ? to - from : 0;
}

}  // namespace

// Needs a nonzero width. Rounding up keeps at least one row for a very flat image; 100 x 50 at
// target 33 gives 1749 / 100 = 17 rows.
std::uint64_t ScaledHeight(std::uint64_t width, std::uint64_t height, std::uint64_t target) {
    return (target * height + width - 1) / width;
}

std::uint32_t TargetWidth(const OptionBlock& options, std::uint32_t width, std::uint32_t height) {
    std::uint64_t target = width;
    if (HasMaxWidthBelow(options, width)) target = options.maxWidth;
    if (static_cast<std::uint64_t>(height) * BitmapRowBytes(static_cast<std::uint32_t>(target)) > kSizeRuleBytes) {
        // A width d takes about d * d * height / (8 * width) bytes, which reaches 64000 at d = 16
        // * sqrt(2000 * width / height). For 1600 x 1200, e is 2666, its root 51 and the target
        // 816, so 612 rows of 102 bytes make 62424.
        const std::uint64_t e = 2000ull * width / height;
        target = 16 * (e < 4 ? 1 : IntegerSquareRoot(e));
        // The formula starts again from the source size, so the limit must be applied a second
        // time: with maxWidth 600 the 816 above goes back to 600.
        if (HasMaxWidthBelow(options, static_cast<std::uint32_t>(target))) target = options.maxWidth;
        // The rule aims at 64000 bytes but rounding can still overshoot the
        // record limit; narrow in steps of 16 until the bitmap fits.
        auto bitmapBytes = [&](std::uint64_t d) {
            const std::uint64_t rows = d < width ? ScaledHeight(width, height, d) : height;
            const std::uint64_t columns = d < width ? d : width;
            return kBitmapHeaderSize + rows * BitmapRowBytes(static_cast<std::uint32_t>(columns));
        };
        while (target > 16 && bitmapBytes(target) > kMaxBitmapBytes) target -= 16;
    }
    return static_cast<std::uint32_t>(target);
}

// Gives each output pixel the mean of the source area it covers. A target of 0 or one not below
// the width leaves the store as it is and counts as success.
int ScaleImage(const HostIoTable& host, PixelStore& store, std::uint32_t targetWidth) {
    const std::uint64_t w = store.width, h = store.height, d = targetWidth;
    if (d == 0 || d >= w) return 1;
    const std::uint64_t rows = ScaledHeight(w, h, d);
    // The row overlaps of an output row add up to h and the column overlaps of an output pixel to
    // w, so one divisor serves the whole image. With w = 3 and d = 2, the first pixel takes 2
    // parts of column 0 and 1 part of column 1.
    const std::uint64_t total = w * h;
    // Per source column, the row-weighted sum of the rows an output row covers.
    ScopedBlock block(host, static_cast<std::uint32_t>(w * sizeof(std::uint64_t)));
    if (!block) return 0;
    std::uint64_t* columnSums = block.as<std::uint64_t>();
    for (std::uint64_t y = 0; y < rows; ++y) {
        std::memset(columnSums, 0, static_cast<std::size_t>(w * sizeof(std::uint64_t)));
        // Output row y spans [y*h, (y+1)*h) in units of 1/rows of a source row.
        const std::uint64_t top = y * h, bottom = (y + 1) * h;
        for (std::uint64_t r = top / rows; r < h && r * rows < bottom; ++r) {
            const std::uint64_t weight = Overlap(r * rows, (r + 1) * rows, top, bottom);
            if (weight == 0) continue;
            const std::uint32_t base = static_cast<std::uint32_t>(r * w);
            for (std::uint64_t c = 0; c < w; ++c)
                columnSums[c] += weight * static_cast<std::uint64_t>(GetPixelAt(store, base + static_cast<std::uint32_t>(c)));
        }
        for (std::uint64_t x = 0; x < d; ++x) {
            const std::uint64_t left = x * w, right = (x + 1) * w;
            std::uint64_t sum = 0;
            for (std::uint64_t c = left / d; c < w && c * d < right; ++c)
                sum += Overlap(c * d, (c + 1) * d, left, right) * columnSums[c];
            // The result overwrites the source. As rows is at most h, output row y ends before
            // index (y + 1) * d, while later rows read from (y + 1) * w onwards, and columnSums
            // already holds what this row needs.
            SetPixelAt(store, static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(x),
                       static_cast<std::uint32_t>(y), static_cast<std::int32_t>(RoundedMean(sum, total)));
        }
    }
    store.width = static_cast<std::uint32_t>(d);
    store.height = static_cast<std::uint32_t>(rows);
    return 1;
}

void ApplyContrastCurve(PixelStore& store) {
    const std::uint32_t count = store.width * store.height;
    for (std::uint32_t i = 0; i < count; ++i)
        SetPixelAtIndex(store, i, kContrastCurve[GetPixelAt(store, i) & 0xFF]);
}

// Shares each pixel's distance from its coming black or white among pixels not yet visited,
// without rewriting the pixel itself. ThresholdImage repeats the choice later, so both must use
// the same cutoff of 128. Shares truncate toward zero: 100 counts as black and passes 100 * 8 / 42
// = 19 to the next pixel, 200 counts as white and passes -10.
void DiffuseError(PixelStore& store) {
    // Stucki's kernel over 42: the current row ahead, then two rows below.
    static const int kBelow[5] = {2, 4, 8, 4, 2};
    static const int kTwoBelow[5] = {1, 2, 4, 2, 1};
    const std::int32_t width = static_cast<std::int32_t>(store.width);
    const std::int32_t height = static_cast<std::int32_t>(store.height);
    auto add = [&](std::int32_t x, std::int32_t y, std::int32_t share) {
        if (x < 0 || x >= width || y >= height) return;
        SetPixel(store, x, y, GetPixel(store, x, y) + share);
    };
    for (std::int32_t y = 0; y < height; ++y) {
        // Rows alternate in direction; both lower kernels are symmetric, so only the two shares
        // ahead depend on step.
        const bool leftward = (y % 2) == 0;
        const std::int32_t step = leftward ? -1 : 1;
        for (std::int32_t i = 0; i < width; ++i) {
            const std::int32_t x = leftward ? width - 1 - i : i;
            const std::int32_t v = GetPixel(store, x, y);
            const std::int32_t error = v - (v >= 128 ? 255 : 0);
            add(x + step, y, error * 8 / 42);
            add(x + 2 * step, y, error * 4 / 42);
            for (int k = 0; k < 5; ++k) {
                add(x - 2 + k, y + 1, error * kBelow[k] / 42);
                add(x - 2 + k, y + 2, error * kTwoBelow[k] / 42);
            }
        }
    }
}

void ThresholdImage(PixelStore& store) {
    const std::uint32_t count = store.width * store.height;
    for (std::uint32_t i = 0; i < count; ++i) SetPixelAtIndex(store, i, GetPixelAt(store, i) >= 128 ? 255 : 0);
}

int PrepareImage(const OptionBlock& options, PixelStore& store) {
    const std::uint32_t w = store.width, h = store.height;
    if (w == 0 || h == 0 || w > kMaxStoreSide || h > kMaxStoreSide || store.failed) return 0;
    if (store.keptWidth) {
        // Decoded at the size kept under the same settings.
        if (!FinishAreaSums(store)) return 0;
    } else {
        const std::uint32_t target = TargetWidth(options, w, h);
        if (target < w && !ScaleImage(*store.cache->owner->host, store, target)) return 0;
    }
    // Contrast comes before diffusion so that errors are measured on the corrected grays. A
    // biLevel store skips both, and grays that scaling mixed into it are settled by the threshold.
    if (options.improveContrast && !store.biLevel) ApplyContrastCurve(store);
    if (options.dither && !store.biLevel) DiffuseError(store);
    ThresholdImage(store);
    return store.failed ? 0 : 1;
}

int WriteBitmapRecord(const HostIoTable& host, PixelStore& store, HostFile* stream, std::uint32_t offset) {
    const std::uint32_t rowBytes = BitmapRowBytes(store.width);
    if (store.failed || static_cast<std::uint64_t>(rowBytes) * store.height + kBitmapHeaderSize > kMaxBitmapBytes)
        return 0;
    std::uint8_t header[kBitmapHeaderSize] = {};
    palmdb::SetU16BE(header, store.width);
    palmdb::SetU16BE(header + 2, store.height);
    palmdb::SetU16BE(header + 4, rowBytes);
    // Only the header is placed by offset; the rows follow from the stream's position, so nothing
    // may move the stream in between.
    if (!WriteAt(host, stream, offset, header, sizeof header)) return 0;
    std::uint8_t buffer[256];
    std::size_t used = 0;
    for (std::uint32_t row = 0; row < store.height; ++row) {
        for (std::uint32_t byteIndex = 0; byteIndex < rowBytes; ++byteIndex) {
            std::uint8_t byte = 0;
            for (std::uint32_t bit = 0; bit < 8; ++bit) {
                // A width of 20 has 4 bytes per row, so columns 20 to 31 are padding without
                // pixels; the width test must come before GetPixel.
                const std::uint32_t column = byteIndex * 8 + bit;
                // Black is a set bit; columns past the width read as black.
                const bool black = column >= store.width ||
                                   GetPixel(store, static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)) == 0;
                if (black) byte |= static_cast<std::uint8_t>(0x80 >> bit);
            }
            buffer[used++] = byte;
            if (used == sizeof buffer) {
                if (!WriteAll(host, stream, buffer, used)) return 0;
                used = 0;
            }
        }
    }
    if (!WriteAll(host, stream, buffer, used)) return 0;
    return store.failed ? 0 : 1;
}

}  // namespace ebook
