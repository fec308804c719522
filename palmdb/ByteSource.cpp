#include "palmdb/ByteSource.h"

#include <climits>
#include <cstring>

namespace palmdb {

bool MemorySource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (offset > size_ || size > size_ - offset) return false;
    if (size != 0) std::memcpy(out, data_ + offset, size);
    return true;
}

// Plain fseek/ftell take a long, which is 32 bits on Windows: files past
// 2 GB are refused rather than misread, and no database comes near that.
std::optional<std::uint64_t> StdioSource::Size() {
    if (std::fseek(file_, 0, SEEK_END) != 0) return std::nullopt;
    long end = std::ftell(file_);
    if (end < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

bool StdioSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, file_) == size;
}

}  // namespace palmdb
