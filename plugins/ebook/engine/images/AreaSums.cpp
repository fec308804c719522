#include "AreaSums.h"

#include <cstring>

#include "ConversionRequest.h"
#include "ImagePreparation.h"

namespace ebook {
namespace {

// A block is at most 8 source cells a side; at a kept size of an eighth
// or less those touch at most two kept cells, at larger kept sizes up to
// one more than the cells.
constexpr std::uint32_t kMaxSpan = 8;
constexpr std::uint32_t kSpanCells = kMaxSpan + 1;

// Which kept cells a source cell covers: source cell i spans
// [i * kept, (i + 1) * kept) and kept cell k spans [k * source,
// (k + 1) * source). Since kept < source, a source cell touches at most two
// kept cells: `first` takes `weight` of its `kept` units, the next the rest.
struct CellSplit {
    std::uint32_t first;
    std::uint32_t weight;
};

// All products stay below 32000 x 32000, within 32 bits.
inline CellSplit SplitCell(std::uint32_t i, std::uint32_t source, std::uint32_t kept) {
    const std::uint32_t start = i * kept;
    const std::uint32_t first = start / source;
    const std::uint32_t boundary = (first + 1) * source;
    return {first, start + kept <= boundary ? kept : boundary - start};
}

// The splits of `count` source cells from `i` on, relative to the first
// one's kept cell: one division, then a step at a time, since each source
// cell starts `kept` units after the last and so at most one kept cell on.
void SplitCells(std::uint32_t i, std::uint32_t count, std::uint32_t source, std::uint32_t kept, CellSplit* splits) {
    std::uint32_t start = i * kept;
    std::uint32_t first = 0;
    std::uint32_t boundary = (start / source + 1) * source;
    for (std::uint32_t n = 0; n < count; ++n, start += kept) {
        if (start >= boundary) {
            ++first;
            boundary += source;
        }
        splits[n] = {first, start + kept <= boundary ? kept : boundary - start};
    }
}

void AddToSum(PixelStore& store, std::uint32_t index, std::uint64_t amount) {
    if (store.sums) {
        store.sums[index] += amount;
        return;
    }
    std::uint8_t* bytes = PixelBytesInFile(store, index, true);
    if (!bytes) return;
    std::uint64_t sum;
    std::memcpy(&sum, bytes, sizeof sum);
    sum += amount;
    std::memcpy(bytes, &sum, sizeof sum);
}

std::uint64_t SumAt(PixelStore& store, std::uint32_t index) {
    if (store.sums) return store.sums[index];
    const std::uint8_t* bytes = PixelBytesInFile(store, index, false);
    std::uint64_t sum = 0;
    if (bytes) std::memcpy(&sum, bytes, sizeof sum);
    return sum;
}

// The kept cells a run of source cells covers, from `first` on, and the
// units of each that the run takes.
struct SpanWeights {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint64_t weights[kSpanCells] = {};
};

SpanWeights WeighSpan(std::uint32_t start, std::uint32_t length, std::uint32_t source, std::uint32_t kept) {
    SpanWeights span;
    span.first = SplitCell(start, source, kept).first;
    for (std::uint32_t i = start; i < start + length; ++i) {
        const CellSplit cell = SplitCell(i, source, kept);
        const std::uint32_t at = cell.first - span.first;
        span.weights[at] += cell.weight;
        if (cell.weight != kept) span.weights[at + 1] += kept - cell.weight;
        const std::uint32_t reached = cell.weight != kept ? at + 2 : at + 1;
        if (reached > span.count) span.count = reached;
    }
    return span;
}

// The sum of n bytes, eight at a time: a row of a huge image is mostly
// whole runs of pixels inside one kept cell.
std::uint32_t SumBytes(const std::uint8_t* bytes, std::uint32_t n) {
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    std::uint32_t total = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, bytes + i, sizeof x);
        x = (x & kLowBytes) + ((x >> 8) & kLowBytes);  // four 16-bit sums of two
        total += static_cast<std::uint32_t>((x * 0x0001000100010001ull) >> 48);
    }
    for (; i < n; ++i) total += bytes[i];
    return total;
}

}  // namespace

bool KeptSize(const ImageIoContext& context, std::uint32_t width, std::uint32_t height, std::uint32_t& keptWidth,
              std::uint32_t& keptHeight) {
    if (!context.preparation || width == 0 || height == 0 || width > kMaxStoreSide || height > kMaxStoreSide)
        return false;
    const std::uint32_t target = TargetWidth(*context.preparation, width, height);
    if (target == 0 || target >= width) return false;
    keptWidth = target;
    keptHeight = static_cast<std::uint32_t>(ScaledHeight(width, height, target));
    return true;
}

void AddToAreaSums(PixelStore& store, std::uint32_t column, std::uint32_t row, std::uint32_t value) {
    if (store.failed || column >= store.width || row >= store.height) return;
    PageCache& cache = *store.cache;
    if (!ChargeImageWork(*cache.owner, 1)) {
        store.failed = true;
        return;
    }
    if (value == 0) return;
    if (cache.sumRow != row) {
        const CellSplit rows = SplitCell(row, store.height, store.keptHeight);
        cache.sumRow = row;
        cache.sumRowFirst = rows.first;
        cache.sumRowWeight = rows.weight;
    }
    const CellSplit columns = SplitCell(column, store.width, store.keptWidth);
    const std::uint32_t d = store.keptWidth;
    const std::uint64_t rowWeights[2] = {cache.sumRowWeight, store.keptHeight - cache.sumRowWeight};
    const std::uint64_t columnWeights[2] = {columns.weight, d - columns.weight};
    for (std::uint32_t r = 0; r < 2 && rowWeights[r] != 0; ++r) {
        const std::uint32_t rowStart = (cache.sumRowFirst + r) * d + columns.first;
        for (std::uint32_t c = 0; c < 2 && columnWeights[c] != 0; ++c)
            AddToSum(store, rowStart + c, rowWeights[r] * columnWeights[c] * value);
    }
}

void AddRowsToAreaSums(PixelStore& store, std::uint32_t row, const std::uint8_t* samples, std::uint32_t count,
                       std::uint32_t stride) {
    const std::uint32_t width = store.width, kept = store.keptWidth;
    for (std::uint32_t y = 0; y < count && row + y < store.height && !store.failed; ++y) {
        if (!ChargeImageWork(*store.cache->owner, width)) {
            store.failed = true;
            return;
        }
        const std::uint8_t* pixels = samples + static_cast<std::size_t>(y) * stride;
        const CellSplit rows = SplitCell(row + y, store.height, store.keptHeight);
        const std::uint64_t rowWeights[2] = {rows.weight, store.keptHeight - rows.weight};
        // Kept cell k spans [k * width, (k + 1) * width) in units of which a
        // source pixel takes `kept`: the pixels wholly inside it weigh
        // `kept` each, the one across its end (if any) is shared with the
        // next cell.
        std::uint32_t column = 0;
        std::uint64_t carried = 0;  // the next cell's share of a pixel shared with it
        for (std::uint32_t k = 0; k < kept; ++k) {
            const std::uint32_t end = (k + 1) * width;
            const std::uint32_t whole = end / kept;  // pixels that end at or before the cell's end
            const std::uint32_t inside = whole > column ? SumBytes(pixels + column, whole - column) : 0;
            if (whole > column) column = whole;
            std::uint64_t sum = carried + static_cast<std::uint64_t>(inside) * kept;
            carried = 0;
            if (whole * kept != end && column < width) {
                const std::uint32_t share = end - whole * kept;
                sum += static_cast<std::uint64_t>(share) * pixels[column];
                carried = static_cast<std::uint64_t>(kept - share) * pixels[column];
                ++column;
            }
            if (sum == 0) continue;
            for (std::uint32_t r = 0; r < 2 && rowWeights[r] != 0; ++r)
                AddToSum(store, (rows.first + r) * kept + k, rowWeights[r] * sum);
        }
    }
}

void AddRectToAreaSums(PixelStore& store, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                       std::uint32_t rows, std::uint32_t value) {
    if (store.failed || column >= store.width || row >= store.height) return;
    if (columns > store.width - column) columns = store.width - column;
    if (rows > store.height - row) rows = store.height - row;
    if (columns > kMaxSpan || rows > kMaxSpan) return;
    if (!ChargeImageWork(*store.cache->owner, columns * rows)) {
        store.failed = true;
        return;
    }
    if (value == 0) return;
    const SpanWeights across = WeighSpan(column, columns, store.width, store.keptWidth);
    const SpanWeights down = WeighSpan(row, rows, store.height, store.keptHeight);
    for (std::uint32_t r = 0; r < down.count; ++r) {
        const std::uint32_t rowStart = (down.first + r) * store.keptWidth + across.first;
        for (std::uint32_t c = 0; c < across.count; ++c)
            if (down.weights[r] != 0 && across.weights[c] != 0)
                AddToSum(store, rowStart + c, down.weights[r] * across.weights[c] * value);
    }
}

namespace {

// The shares of a run of source cells in the kept cells it reaches, from
// the first one's on; false when it reaches more than two.
template <typename Weight>
bool TwoCellWeights(const CellSplit* splits, std::uint32_t count, std::uint32_t kept, Weight* first, Weight* second) {
    for (std::uint32_t n = 0; n < count; ++n) {
        if (splits[n].first == 0) {
            first[n] = static_cast<Weight>(splits[n].weight);
            second[n] = static_cast<Weight>(kept - splits[n].weight);
        } else if (splits[n].first == 1 && splits[n].weight == kept) {
            first[n] = 0;
            second[n] = static_cast<Weight>(kept);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

void AddBlockToAreaSums(PixelStore& store, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                        std::uint32_t rows, const std::uint8_t* samples, std::uint32_t rowStride) {
    if (store.failed || column >= store.width || row >= store.height) return;
    if (columns > store.width - column) columns = store.width - column;
    if (rows > store.height - row) rows = store.height - row;
    if (columns == 0 || rows == 0 || columns > kMaxSpan || rows > kMaxSpan) return;
    if (!ChargeImageWork(*store.cache->owner, columns * rows)) {
        store.failed = true;
        return;
    }
    const std::uint32_t keptWidth = store.keptWidth, keptHeight = store.keptHeight;
    const std::uint32_t firstColumn = column * keptWidth / store.width;
    const std::uint32_t firstRow = row * keptHeight / store.height;
    CellSplit across[kMaxSpan], down[kMaxSpan];
    SplitCells(column, columns, store.width, keptWidth, across);
    SplitCells(row, rows, store.height, keptHeight, down);
    // Each row is first summed by the kept columns it reaches, then shared
    // out by its kept rows: the same integer sums, in fewer steps. A row's
    // share of one kept column stays below 8 x 32000 x 255, within 32 bits.
    // Weights below 32000 and samples take 16-bit products, which the
    // compiler can pair up in vector registers; columns past the block's
    // weigh nothing.
    std::int16_t left[kMaxSpan] = {}, right[kMaxSpan] = {};
    std::uint32_t top[kMaxSpan], bottom[kMaxSpan];
    if (TwoCellWeights(across, columns, keptWidth, left, right) && TwoCellWeights(down, rows, keptHeight, top, bottom)) {
        // At a kept size of an eighth or less, every block.
        std::uint64_t topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t* source = samples + static_cast<std::size_t>(y) * rowStride;
            std::int32_t inLeft = 0, inRight = 0;
            for (std::uint32_t x = 0; x < kMaxSpan; ++x) {
                inLeft += left[x] * source[x];
                inRight += right[x] * source[x];
            }
            topLeft += std::uint64_t{top[y]} * static_cast<std::uint32_t>(inLeft);
            topRight += std::uint64_t{top[y]} * static_cast<std::uint32_t>(inRight);
            bottomLeft += std::uint64_t{bottom[y]} * static_cast<std::uint32_t>(inLeft);
            bottomRight += std::uint64_t{bottom[y]} * static_cast<std::uint32_t>(inRight);
        }
        // A share past the kept image's last row or column has no weight.
        const std::uint32_t index = firstRow * keptWidth + firstColumn;
        const bool hasRight = firstColumn + 1 < keptWidth, hasBottom = firstRow + 1 < keptHeight;
        if (topLeft != 0) AddToSum(store, index, topLeft);
        if (topRight != 0 && hasRight) AddToSum(store, index + 1, topRight);
        if (bottomLeft != 0 && hasBottom) AddToSum(store, index + keptWidth, bottomLeft);
        if (bottomRight != 0 && hasRight && hasBottom) AddToSum(store, index + keptWidth + 1, bottomRight);
        return;
    }
    std::uint64_t sums[kSpanCells][kSpanCells] = {};
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::uint64_t line[kSpanCells] = {};
        const std::uint8_t* source = samples + static_cast<std::size_t>(y) * rowStride;
        for (std::uint32_t x = 0; x < columns; ++x) {
            const std::uint64_t value = source[x];
            line[across[x].first] += across[x].weight * value;
            line[across[x].first + 1] += (keptWidth - across[x].weight) * value;
        }
        const std::uint32_t r = down[y].first;
        const std::uint64_t weight = down[y].weight;
        for (std::uint32_t c = 0; c <= across[columns - 1].first + 1; ++c) {
            sums[r][c] += weight * line[c];
            sums[r + 1][c] += (keptHeight - weight) * line[c];
        }
    }
    std::uint32_t columnCells = across[columns - 1].first + 2, rowCells = down[rows - 1].first + 2;
    if (firstRow + rowCells > keptHeight) rowCells = keptHeight - firstRow;
    if (firstColumn + columnCells > keptWidth) columnCells = keptWidth - firstColumn;
    for (std::uint32_t r = 0; r < rowCells; ++r)
        for (std::uint32_t c = 0; c < columnCells; ++c)
            if (sums[r][c] != 0) AddToSum(store, (firstRow + r) * keptWidth + firstColumn + c, sums[r][c]);
}

int FinishAreaSums(PixelStore& store) {
    PixelStore kept;
    if (store.failed || !CreateFullPixelStore(*store.cache->owner, kept, store.keptWidth, store.keptHeight)) return 0;
    StoreGuard guard(kept);
    const std::uint64_t total = static_cast<std::uint64_t>(store.width) * store.height;
    const std::uint32_t count = store.keptWidth * store.keptHeight;
    for (std::uint32_t i = 0; i < count && !store.failed && !kept.failed; ++i)
        SetPixelAtIndex(kept, i, static_cast<std::int32_t>(RoundedMean(SumAt(store, i), total)));
    if (store.failed || kept.failed) return 0;
    kept.biLevel = store.biLevel;
    FreePixelStore(store);
    store = kept;
    guard.Release();
    return 1;
}

}  // namespace ebook
