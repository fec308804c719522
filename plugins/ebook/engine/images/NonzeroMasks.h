#pragma once
// Whether each coefficient of a component is nonzero, 64 bits to a block
// over the component's own block grid: all that reading the component's
// later refinement scans needs when its values are not kept. Memory and
// scratch space follow the bits the file sets, not the size it claims: a
// page (a row of blocks) is made only when a bit in it is first set, in host
// memory while the decode's budget for masks lasts and the host gives it,
// else in the temporary file, pages there in the order they were made. Once
// the scan's data has ended no later scan can come, so nothing is kept.
#include <cstdint>

#include "JpegEntropyReader.h"
#include "PixelStore.h"

namespace ebook::jpeg {

class NonzeroMasks {
public:
    NonzeroMasks() = default;
    NonzeroMasks(const NonzeroMasks&) = delete;
    NonzeroMasks& operator=(const NonzeroMasks&) = delete;
    ~NonzeroMasks() { Free(); }

    // `memoryLeft` is the budget of host memory that all of a decode's masks
    // share; `stream` tells when the scans' data has ended.
    void Create(ImageIoContext& context, std::uint32_t blocksWide, std::uint32_t blocksHigh,
                std::uint64_t& memoryLeft, const EntropyReader& stream);
    void Free();
    // A page could not be made or moved: the bits are lost.
    bool Failed() const { return failed_ || file_.failed; }

    std::uint64_t Get(std::uint32_t bx, std::uint32_t by);
    void Put(std::uint32_t bx, std::uint32_t by, std::uint64_t bits);

private:
    // A directory entry: 0 for no page yet, a page in memory by its address
    // (never odd), or the temporary file's page n as 2n + 1.
    using Entry = std::uintptr_t;

    bool MakePage(Entry& entry);
    std::uint32_t FileIndex(Entry entry, std::uint32_t bx, std::uint32_t by) const;

    ImageIoContext* context_ = nullptr;
    std::uint64_t* memoryLeft_ = nullptr;
    const EntropyReader* stream_ = nullptr;
    std::uint32_t blocksWide_ = 0;
    std::uint32_t pageRows_ = 1;  // block rows a page holds
    std::uint32_t pageCount_ = 0;
    Entry* directory_ = nullptr;  // host memory, or `single_`
    Entry single_ = 0;  // the one page of a host with no memory for a directory
    PixelStore file_;  // pages in the temporary file: 4 values a block
    std::uint32_t filePages_ = 0;
    bool failed_ = false;
};

// One block's bits, read when made and written back when changed.
class MaskBlock {
public:
    MaskBlock(NonzeroMasks& masks, std::uint32_t bx, std::uint32_t by)
        : masks_(masks), bx_(bx), by_(by), read_(masks.Get(bx, by)), bits_(read_) {}
    MaskBlock(const MaskBlock&) = delete;
    MaskBlock& operator=(const MaskBlock&) = delete;
    ~MaskBlock() {
        if (bits_ != read_) masks_.Put(bx_, by_, bits_);
    }

    bool Nonzero(int position) const { return (bits_ >> position) & 1; }
    void Set(int position, std::int32_t value) {
        const std::uint64_t bit = std::uint64_t{1} << position;
        bits_ = static_cast<std::int16_t>(value) != 0 ? bits_ | bit : bits_ & ~bit;
    }
    // A correction changes a value, never whether it is nonzero.
    void Refine(int, std::int32_t, int) {}

private:
    NonzeroMasks& masks_;
    std::uint32_t bx_, by_;
    std::uint64_t read_;
    std::uint64_t bits_;
};

}  // namespace ebook::jpeg
