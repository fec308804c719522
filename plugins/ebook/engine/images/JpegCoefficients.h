#pragma once
// The coefficients a progressive image gathers over its scans. Only the kept
// component's values are held, block after block so that a block's values
// lie together; every other component keeps one bit per coefficient,
// whether it is nonzero, which is all that reading its later scans needs
// (NonzeroMasks.h).
// Where the kept component's 64 values a block would not fit in memory and
// the image is kept at an eighth of its size or less, each block keeps only
// its lowest terms and nonzero bits like the others: a kept pixel then
// spans a block or more, and these terms tell on which side of a kept
// pixel's edge a block's light lies.
// The values live in pixel stores, so that they reach the temporary file
// when the host has no memory for them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "JpegEntropyReader.h"
#include "NonzeroMasks.h"
#include "PixelStore.h"

namespace ebook::jpeg {

// Where each natural position comes in a block's coded (zigzag) order.
inline constexpr auto kCodedOrder = [] {
    struct Order {
        std::uint8_t of[64];
    } order{};
    for (int k = 0; k < 64; ++k) order.of[kZigzag[k]] = static_cast<std::uint8_t>(k);
    return order;
}();

// A coefficient after a successive-approximation correction bit.
inline std::int32_t Refined(std::int32_t coefficient, std::int32_t p1, int bit) {
    if (!bit || (coefficient & p1) != 0) return coefficient;
    return coefficient >= 0 ? coefficient + p1 : coefficient - p1;
}

// The kept component's values over the whole image's 8 x 8 grid. When the
// component covers the image and the image lies in memory, the image's own
// memory holds half of the block rows until the last scan: there, block row
// r lies where no sample of rows 0..r is written, so the rows can become
// samples in order (row 0 comes from the store, since its samples would land
// on it). The store holds the other rows.
struct KeptCoefficients {
    PixelStore store;
    std::int16_t* shared = nullptr;
    std::uint32_t sharedBegin = 0;  // block rows [sharedBegin, sharedEnd) are shared
    std::uint32_t sharedEnd = 0;
    std::uint32_t blocksAcross = 0;
    std::uint32_t blocksDown = 0;
    // The cheaper road: the store holds each block's DC value, and the
    // first lowAcTermCount AC terms in coded order lie in a store of their
    // own, made when the first AC scan of the component comes, so that a
    // file whose data ends in its DC scans costs only the DC values.
    bool lowTermsOnly = false;
    std::uint32_t lowAcTermCount = 0;
    PixelStore lowAcTerms;

    bool Holds(std::uint32_t bx, std::uint32_t by) const { return bx < blocksAcross && by < blocksDown; }
    std::int16_t* SharedBlock(std::uint32_t bx, std::uint32_t by) const {
        if (by < sharedBegin || by >= sharedEnd) return nullptr;
        return shared + (static_cast<std::size_t>(by) * blocksAcross + bx) * 64;
    }
    std::uint32_t StoreIndex(std::uint32_t bx, std::uint32_t by) const {
        if (lowTermsOnly) return by * blocksAcross + bx;
        const std::uint32_t row = by < sharedBegin ? by : by - (sharedEnd - sharedBegin);
        return (row * blocksAcross + bx) * 64;
    }
    // The DC value of a block inside the grid.
    std::int32_t Dc(std::uint32_t bx, std::uint32_t by) {
        if (const std::int16_t* block = SharedBlock(bx, by)) return block[0];
        return GetPixelAt(store, StoreIndex(bx, by));
    }
    void SetDc(std::uint32_t bx, std::uint32_t by, std::int32_t value) {
        if (std::int16_t* block = SharedBlock(bx, by))
            block[0] = static_cast<std::int16_t>(value);
        else
            SetPixelAtIndex(store, StoreIndex(bx, by), value);
    }
    // Shaped as the plane's width by as many rows as the terms need, within
    // a store's limits however many terms a block keeps.
    bool CreateLowAcTerms(ImageIoContext& context) {
        if (lowAcTerms.cache) return true;
        const std::uint32_t rows = (lowAcTermCount * blocksDown + 7) / 8;
        return CreateWidePixelStore(context, lowAcTerms, 8 * blocksAcross, rows);
    }
    // Where a block's low AC terms start in their store.
    std::uint32_t LowAcIndex(std::uint32_t bx, std::uint32_t by) const {
        return (by * blocksAcross + bx) * lowAcTermCount;
    }
    bool Failed() const { return store.failed || lowAcTerms.failed; }
    void Free() {
        FreePixelStore(store);
        FreePixelStore(lowAcTerms);
    }
};

// One block of the kept values in natural order: in place when it lies in
// memory, else a copy read from the temporary file and written back at the
// end. A block outside the grid reads as zeros and keeps no write.
class KeptBlock {
public:
    KeptBlock(KeptCoefficients& plane, std::uint32_t bx, std::uint32_t by)
        : store_(plane.store), held_(plane.Holds(bx, by)), index_(held_ ? plane.StoreIndex(bx, by) : 0) {
        if (held_) {
            values_ = plane.SharedBlock(bx, by);
            if (!values_ && store_.pixels) values_ = static_cast<std::int16_t*>(store_.pixels) + index_;
            if (values_) {
                inPlace_ = true;
                return;
            }
        }
        values_ = copy_;
        for (int k = 0; k < 64; ++k)
            copy_[k] = held_ ? static_cast<std::int16_t>(GetPixelAt(store_, index_ + k)) : std::int16_t{0};
    }
    KeptBlock(const KeptBlock&) = delete;
    KeptBlock& operator=(const KeptBlock&) = delete;
    ~KeptBlock() {
        if (held_ && !inPlace_)
            for (int k = 0; k < 64; ++k) SetPixelAtIndex(store_, index_ + k, copy_[k]);
    }

    const std::int16_t* Values() const { return values_; }
    bool Nonzero(int position) const { return values_[position] != 0; }
    void Set(int position, std::int32_t value) { values_[position] = static_cast<std::int16_t>(value); }
    // A correction bit for a coefficient already nonzero.
    void Refine(int position, std::int32_t p1, int bit) { Set(position, Refined(values_[position], p1, bit)); }

private:
    PixelStore& store_;
    bool held_;
    bool inPlace_ = false;
    std::uint32_t index_;
    std::int16_t* values_ = nullptr;
    std::int16_t copy_[64];
};

// A block of the kept component on the cheaper road: its nonzero bits, as
// another component's, and beside them the values of its low AC terms.
struct LowTermPlanes {
    NonzeroMasks& masks;
    KeptCoefficients& kept;
};

// In place when the terms lie in memory, else a copy written back at the end.
class LowTermBlock {
public:
    LowTermBlock(LowTermPlanes& planes, std::uint32_t bx, std::uint32_t by)
        : mask_(planes.masks, bx, by),
          store_(planes.kept.lowAcTerms),
          terms_(planes.kept.Holds(bx, by) ? planes.kept.lowAcTermCount : 0),
          index_(terms_ ? planes.kept.LowAcIndex(bx, by) : 0) {
        if (store_.pixels) {
            values_ = static_cast<std::int16_t*>(store_.pixels) + index_;
            return;
        }
        values_ = copy_;
        for (std::uint32_t slot = 0; slot < terms_; ++slot)
            copy_[slot] = static_cast<std::int16_t>(GetPixelAt(store_, index_ + slot));
    }
    LowTermBlock(const LowTermBlock&) = delete;
    LowTermBlock& operator=(const LowTermBlock&) = delete;
    ~LowTermBlock() {
        if (values_ == copy_)
            for (std::uint32_t slot = 0; slot < terms_; ++slot) SetPixelAtIndex(store_, index_ + slot, copy_[slot]);
    }

    bool Nonzero(int position) const { return mask_.Nonzero(position); }
    void Set(int position, std::int32_t value) {
        mask_.Set(position, value);
        const std::uint32_t slot = kCodedOrder.of[position] - 1u;
        if (slot < terms_) values_[slot] = static_cast<std::int16_t>(value);
    }
    void Refine(int position, std::int32_t p1, int bit) {
        if (!bit) return;
        const std::uint32_t slot = kCodedOrder.of[position] - 1u;
        if (slot < terms_) values_[slot] = static_cast<std::int16_t>(Refined(values_[slot], p1, bit));
    }

private:
    MaskBlock mask_;
    PixelStore& store_;
    std::uint32_t terms_;  // 0 outside the grid
    std::uint32_t index_;
    std::int16_t* values_;
    std::int16_t copy_[63];
};

}  // namespace ebook::jpeg
