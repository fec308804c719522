/*
 * Keeps a 64-bit mask for each block in pages found through a directory of tagged entries. Put has
 * MakePage create a page, in host memory or in a scratch store, and the tag left in the entry
 * tells Get, Put and Free which kind it is. Create must run before Get or Put, since both index
 * the directory unchecked. A page that cannot be made is only recorded, so callers learn of lost
 * bits from Failed.
 */
#include "NonzeroMasks.h"

#include <cstring>

namespace ebook::jpeg {

void NonzeroMasks::Create(ImageIoContext& context, std::uint32_t blocksWide, std::uint32_t blocksHigh,
                          std::uint64_t& memoryLeft, const EntropyReader& stream) {
    // Must come before the new context is stored: old pages go back through the host that gave
    // them.
    Free();
    context_ = &context;
    memoryLeft_ = &memoryLeft;
    stream_ = &stream;
    blocksWide_ = blocksWide;
    pageRows_ = 1;
    pageCount_ = blocksHigh;
    const HostIoTable& host = *context.host;
    const std::uint64_t directoryBytes = std::uint64_t{pageCount_} * sizeof(Entry);
    directory_ = pageCount_ > 1 && directoryBytes <= UINT32_MAX
                     ? static_cast<Entry*>(host.allocate(host.userData, static_cast<std::uint32_t>(directoryBytes)))
                     : nullptr;
    if (directory_) {
        std::memset(directory_, 0, static_cast<std::size_t>(directoryBytes));
        return;
    }
    // One page for the whole grid.
    pageRows_ = blocksHigh ? blocksHigh : 1;
    pageCount_ = 1;
    directory_ = &single_;
}

void NonzeroMasks::Free() {
    if (directory_) {
        const HostIoTable& host = *context_->host;
        // Odd entries are page numbers, not addresses; their storage goes with the scratch store
        // below.
        for (std::uint32_t p = 0; p < pageCount_; ++p)
            if (directory_[p] != 0 && (directory_[p] & 1) == 0)
                host.free(host.userData, reinterpret_cast<void*>(directory_[p]));
        if (directory_ != &single_) host.free(host.userData, directory_);
    }
    directory_ = nullptr;
    single_ = 0;
    FreePixelStore(file_);
    filePages_ = 0;
    failed_ = false;
}

std::uint32_t NonzeroMasks::FileIndex(Entry entry, std::uint32_t bx, std::uint32_t by) const {
    // With one row a page and 10 blocks across, entry 5 is page 2, so block 3 starts at 4 * (2 *
    // 10 + 3) = 92.
    const std::uint32_t row = static_cast<std::uint32_t>(entry >> 1) * pageRows_ + by % pageRows_;
    return 4 * (row * blocksWide_ + bx);
}

std::uint64_t NonzeroMasks::Get(std::uint32_t bx, std::uint32_t by) {
    const Entry entry = directory_[by / pageRows_];
    if (entry == 0) return 0;
    if ((entry & 1) == 0)
        return reinterpret_cast<const std::uint64_t*>(entry)[(by % pageRows_) * std::uint64_t{blocksWide_} + bx];
    const std::uint32_t index = FileIndex(entry, bx, by);
    std::uint64_t bits = 0;
    // Without the 16-bit unsigned cast, a negative value would set all the higher bits too.
    for (int i = 0; i < 4; ++i)
        bits |= std::uint64_t{static_cast<std::uint16_t>(GetPixelAt(file_, index + i))} << (16 * i);
    return bits;
}

void NonzeroMasks::Put(std::uint32_t bx, std::uint32_t by, std::uint64_t bits) {
    // The scan that ended the data is the last: nothing reads these bits.
    if (stream_->Ended()) return;
    Entry& entry = directory_[by / pageRows_];
    // An absent page already reads as zeros, so a zero mask needs none. After a failure the entry
    // stays 0.
    if (entry == 0 && (bits == 0 || !MakePage(entry))) return;
    if ((entry & 1) == 0) {
        reinterpret_cast<std::uint64_t*>(entry)[(by % pageRows_) * std::uint64_t{blocksWide_} + bx] = bits;
        return;
    }
    const std::uint32_t index = FileIndex(entry, bx, by);
    for (int i = 0; i < 4; ++i) SetPixelAtIndex(file_, index + i, static_cast<std::int16_t>(bits >> (16 * i)));
}

bool NonzeroMasks::MakePage(Entry& entry) {
    const std::uint64_t bytes = std::uint64_t{8} * pageRows_ * blocksWide_;
    const HostIoTable& host = *context_->host;
    // Without a temporary file, memory is the only place for it.
    const bool inMemory = bytes <= *memoryLeft_ || !context_->temporaryFile;
    void* page = inMemory ? host.allocate(host.userData, static_cast<std::uint32_t>(bytes)) : nullptr;
    if (page) {
        std::memset(page, 0, static_cast<std::size_t>(bytes));
        *memoryLeft_ -= bytes < *memoryLeft_ ? bytes : *memoryLeft_;
        entry = reinterpret_cast<Entry>(page);
        return true;
    }
    // Made once, with room for every page of the directory.
    if (!file_.cache && !CreateScratchWidePixelStore(*context_, file_, 4 * blocksWide_, pageRows_ * pageCount_)) {
        failed_ = true;
        return false;
    }
    entry = (Entry{filePages_++} << 1) | 1;
    return true;
}

}  // namespace ebook::jpeg
