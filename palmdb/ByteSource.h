#pragma once
// Random-access input for the database reader, so the same parsing code runs
// on a file, a memory block or fuzz input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace palmdb {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The whole length in bytes; nullopt when it cannot be told.
    virtual std::optional<std::uint64_t> Size() = 0;
    // Exactly `size` bytes from `offset`; false on a short or failed read.
    virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::optional<std::uint64_t> Size() override { return size_; }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// An open stdio stream; the caller keeps ownership and closes it.
class StdioSource : public ByteSource {
public:
    explicit StdioSource(std::FILE* file) : file_(file) {}
    std::optional<std::uint64_t> Size() override;
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;

private:
    std::FILE* file_;
};

}  // namespace palmdb
