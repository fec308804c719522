/*
 * Hands out room in one host block and gives each claimed entry the stream position it will have
 * once Flush writes the block at the stream's end. Nothing else may be appended to the stream
 * while entries wait, or those positions would be wrong.
 */
#include "LinkAppendBuffer.h"

#include <cstring>

#include "HostCalls.h"

namespace ebook {

LinkAppendBuffer::LinkAppendBuffer(const HostIoTable& host, HostFile* stream)
    : host_(host), stream_(stream), bytes_(static_cast<std::uint8_t*>(host.allocate(host.userData, kSize))) {}

LinkAppendBuffer::~LinkAppendBuffer() {
    if (bytes_) host_.free(host_.userData, bytes_);
}

std::uint8_t* LinkAppendBuffer::ClaimAfterFlush(std::size_t count, std::int32_t& position) {
    if (!bytes_ || count > kSize || (fill_ + count > kSize && !Flush())) return nullptr;
    if (end_ < 0 && (end_ = SeekToEnd(host_, stream_)) < 0) return nullptr;
    position = end_ + static_cast<std::int32_t>(fill_);
    std::uint8_t* to = bytes_ + fill_;
    fill_ += count;
    return to;
}

bool LinkAppendBuffer::Flush() {
    if (fill_ == 0) return true;
    if (!WriteAt(host_, stream_, end_, bytes_, fill_)) return false;
    // Others may append between two flushes: the end is asked anew.
    end_ = -1;
    fill_ = 0;
    return true;
}

bool LinkAppendBuffer::Patch(std::int32_t position, const std::uint8_t* bytes, std::size_t count) {
    const std::int64_t end = std::int64_t{position} + static_cast<std::int64_t>(count);
    if (fill_ > 0 && position >= end_ && end <= end_ + static_cast<std::int64_t>(fill_)) {
        std::memcpy(bytes_ + (position - end_), bytes, count);
        return true;
    }
    // A patch that reaches past `end_` without lying wholly in the waiting bytes needs them
    // written first, or the later flush would overwrite it.
    if (fill_ > 0 && end > end_ && !Flush()) return false;
    return WriteAt(host_, stream_, position, bytes, count);
}

}  // namespace ebook
