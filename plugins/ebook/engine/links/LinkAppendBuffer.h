#pragma once
// Entries of the link or the document stream wait here while a document is
// read and reach their stream in one write: a page holds a link or an anchor
// every few lines, and each write of the host is a system call. Whoever
// reads the stream flushes first; a waiting entry is rewritten by Patch.
#include <cstddef>
#include <cstdint>

#include "HostIo.h"

namespace ebook {

class LinkAppendBuffer {
public:
    // Holds the longest link entry with both of its strings.
    static constexpr std::size_t kSize = 8192;

    // The bytes are a host allocation, as the conversion's other large
    // buffers are; without it nothing can be appended.
    LinkAppendBuffer(const HostIoTable& host, HostFile* stream);
    ~LinkAppendBuffer();
    LinkAppendBuffer(const LinkAppendBuffer&) = delete;
    LinkAppendBuffer& operator=(const LinkAppendBuffer&) = delete;

    // Room for an entry and its strings, `count` bytes (at most kSize),
    // that the caller fills at once, or null when the stream did not take
    // what waited; `position` receives where the entry will stand in the
    // stream.
    std::uint8_t* Claim(std::size_t count, std::int32_t& position) {
        if (end_ < 0 || !bytes_ || fill_ + count > kSize) return ClaimAfterFlush(count, position);
        position = end_ + static_cast<std::int32_t>(fill_);
        std::uint8_t* to = bytes_ + fill_;
        fill_ += count;
        return to;
    }
    // False when the stream did not take what waited: the entries are lost.
    bool Flush();
    // Replaces `count` bytes at `position`, waiting or already written.
    bool Patch(std::int32_t position, const std::uint8_t* bytes, std::size_t count);

private:
    // Claim when the stream's end is not known yet or the bytes are full.
    std::uint8_t* ClaimAfterFlush(std::size_t count, std::int32_t& position);

    const HostIoTable& host_;
    HostFile* stream_;
    std::int32_t end_ = -1;  // the stream's end when the first waiting entry came
    std::size_t fill_ = 0;
    std::uint8_t* bytes_;
};

}  // namespace ebook
