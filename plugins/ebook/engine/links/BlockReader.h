#pragma once
// Entries stored one after another in a temporary stream, read a block at a
// time instead of one host call per entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DirtyRange.h"
#include "HostCalls.h"

namespace ebook {

// Whoever reads through it writes back only entries it has already passed,
// to the stream or through Patch. Patched bytes reach the stream together
// when the reader moves to another block or writes back: a page's links are
// resolved one after another, and each write of the host is a system call.
class BlockReader {
public:
    BlockReader(const HostIoTable& host, HostFile* stream) : host_(host), stream_(stream) {}

    // The `size` bytes at `at`, or null when they cannot be read.
    const std::uint8_t* At(std::int64_t at, std::size_t size) {
        const auto end = at + static_cast<std::int64_t>(size);
        if (at >= start_ && end <= end_) return block_ + (at - start_);
        return Fill(at, end);
    }

    // Replaces `size` bytes at `at`: in the block when they lie in it, else
    // in the stream at once.
    bool Patch(std::int64_t at, const std::uint8_t* bytes, std::size_t size) {
        const auto end = at + static_cast<std::int64_t>(size);
        if (at < start_ || end > end_) return WriteAt(host_, stream_, at, bytes, size);
        std::memcpy(block_ + (at - start_), bytes, size);
        dirty_.Add(at, end);
        return true;
    }

    // Writes what was patched in the block; false when the stream refused it.
    bool WriteBack() {
        if (dirty_.empty()) return true;
        const DirtyRange range = dirty_;
        dirty_.Clear();
        return WriteAt(host_, stream_, range.start, block_ + (range.start - start_),
                       static_cast<std::size_t>(range.end - range.start));
    }

private:
    const std::uint8_t* Fill(std::int64_t at, std::int64_t end) {
        if (!WriteBack()) return nullptr;
        if (length_ < 0 && (length_ = SeekToEnd(host_, stream_)) < 0) return nullptr;
        if (at < 0 || end > length_) return nullptr;
        const std::int64_t fill = std::min<std::int64_t>(sizeof block_, length_ - at);
        if (!ReadAt(host_, stream_, at, block_, static_cast<std::size_t>(fill))) return nullptr;
        start_ = at;
        end_ = at + fill;
        return block_;
    }

    const HostIoTable& host_;
    HostFile* stream_;
    std::int64_t length_ = -1;
    std::int64_t start_ = 0, end_ = 0;
    DirtyRange dirty_;  // patched, not yet written
    std::uint8_t block_[4096];
};

}  // namespace ebook
