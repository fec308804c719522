#pragma once
// Entries stored one after another in a temporary stream, read a block at a
// time instead of one host call per entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "HostCalls.h"

namespace ebook {

// Whoever reads through it writes back only entries it has already passed.
class BlockReader {
public:
    BlockReader(const HostIoTable& host, HostFile* stream) : host_(host), stream_(stream) {}

    // The `size` bytes at `at`, or null when they cannot be read.
    const std::uint8_t* At(std::int64_t at, std::size_t size) {
        const auto end = at + static_cast<std::int64_t>(size);
        if (at >= start_ && end <= end_) return block_ + (at - start_);
        if (length_ < 0 && (length_ = SeekToEnd(host_, stream_)) < 0) return nullptr;
        if (at < 0 || end > length_) return nullptr;
        const std::int64_t fill = std::min<std::int64_t>(sizeof block_, length_ - at);
        if (!ReadAt(host_, stream_, at, block_, static_cast<std::size_t>(fill))) return nullptr;
        start_ = at;
        end_ = at + fill;
        return block_;
    }

private:
    const HostIoTable& host_;
    HostFile* stream_;
    std::int64_t length_ = -1;
    std::int64_t start_ = 0, end_ = 0;
    std::uint8_t block_[4096];
};

}  // namespace ebook
