#pragma once
// The coefficients a progressive image gathers over its scans. Only the kept
// component's values are held, block after block so that a block's 64
// values lie together; every other component keeps one bit per coefficient,
// whether it is nonzero, which is all that reading its later scans needs
// (NonzeroMasks.h).
// An image kept at an eighth of its size or less needs no more of a block
// than its mean, which its DC value carries: then the kept component holds
// only its DC values, and nonzero bits like the others.
// The values live in a pixel store, so that they reach the temporary file
// when the host has no memory for them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PixelStore.h"

namespace ebook::jpeg {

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
    bool dcOnly = false;  // one value a block in the store, none shared

    bool Holds(std::uint32_t bx, std::uint32_t by) const { return bx < blocksAcross && by < blocksDown; }
    std::int16_t* SharedBlock(std::uint32_t bx, std::uint32_t by) const {
        if (by < sharedBegin || by >= sharedEnd) return nullptr;
        return shared + (static_cast<std::size_t>(by) * blocksAcross + bx) * 64;
    }
    std::uint32_t StoreIndex(std::uint32_t bx, std::uint32_t by) const {
        if (dcOnly) return by * blocksAcross + bx;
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
    void Refine(int position, std::int32_t p1, int bit) {
        const std::int32_t coefficient = values_[position];
        if (bit && (coefficient & p1) == 0) Set(position, coefficient >= 0 ? coefficient + p1 : coefficient - p1);
    }

private:
    PixelStore& store_;
    bool held_;
    bool inPlace_ = false;
    std::uint32_t index_;
    std::int16_t* values_ = nullptr;
    std::int16_t copy_[64];
};

}  // namespace ebook::jpeg
