#pragma once
// The coefficients a progressive image gathers over its scans. Only the kept
// component's values are held, block after block so that a block's 64
// values lie together; every other component keeps one bit per coefficient,
// whether it is nonzero, which is all that reading its later scans needs.
// Both live in pixel stores, so that they reach the temporary file when the
// host has no memory for them.
#include <cstdint>
#include <cstring>

#include "PixelStore.h"

namespace ebook::jpeg {

// The kept component's values over the whole image's 8 x 8 grid.
struct KeptCoefficients {
    PixelStore store;
    std::uint32_t blocksAcross = 0;
    std::uint32_t blocksDown = 0;

    bool Holds(std::uint32_t bx, std::uint32_t by) const { return bx < blocksAcross && by < blocksDown; }
    std::uint32_t IndexOf(std::uint32_t bx, std::uint32_t by) const { return (by * blocksAcross + bx) * 64; }
};

// One block of the kept values in natural order: in place when the store is
// in memory, else a copy read from the temporary file and written back at
// the end. A block outside the grid reads as zeros and keeps no write.
class KeptBlock {
public:
    KeptBlock(KeptCoefficients& plane, std::uint32_t bx, std::uint32_t by)
        : store_(plane.store), held_(plane.Holds(bx, by)), index_(held_ ? plane.IndexOf(bx, by) : 0) {
        if (held_ && store_.pixels) {
            values_ = static_cast<std::int16_t*>(store_.pixels) + index_;
            return;
        }
        values_ = copy_;
        for (int k = 0; k < 64; ++k)
            copy_[k] = held_ ? static_cast<std::int16_t>(GetPixelAt(store_, index_ + k)) : std::int16_t{0};
    }
    KeptBlock(const KeptBlock&) = delete;
    KeptBlock& operator=(const KeptBlock&) = delete;
    ~KeptBlock() {
        if (held_ && !store_.pixels)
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
    std::uint32_t index_;
    std::int16_t* values_;
    std::int16_t copy_[64];
};

// Another component's nonzero bits, 64 to a block (four 16-bit values of the
// store) over that component's own block grid.
struct NonzeroMasks {
    PixelStore store;
    std::uint32_t blocksWide = 0;
};

class MaskBlock {
public:
    MaskBlock(NonzeroMasks& masks, std::uint32_t bx, std::uint32_t by)
        : store_(masks.store), index_(4 * (by * masks.blocksWide + bx)) {
        if (store_.pixels) {
            std::memcpy(&bits_, static_cast<std::int16_t*>(store_.pixels) + index_, sizeof bits_);
        } else {
            for (int i = 0; i < 4; ++i)
                bits_ |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(GetPixelAt(store_, index_ + i))) << (16 * i);
        }
    }
    MaskBlock(const MaskBlock&) = delete;
    MaskBlock& operator=(const MaskBlock&) = delete;
    ~MaskBlock() {
        if (store_.pixels) {
            std::memcpy(static_cast<std::int16_t*>(store_.pixels) + index_, &bits_, sizeof bits_);
        } else {
            for (int i = 0; i < 4; ++i)
                SetPixelAtIndex(store_, index_ + i, static_cast<std::int16_t>(bits_ >> (16 * i)));
        }
    }

    bool Nonzero(int position) const { return (bits_ >> position) & 1; }
    void Set(int position, std::int32_t value) {
        const std::uint64_t bit = std::uint64_t{1} << position;
        bits_ = static_cast<std::int16_t>(value) != 0 ? bits_ | bit : bits_ & ~bit;
    }
    // A correction changes a value, never whether it is nonzero.
    void Refine(int, std::int32_t, int) {}

private:
    PixelStore& store_;
    std::uint32_t index_;
    std::uint64_t bits_ = 0;
};

}  // namespace ebook::jpeg
