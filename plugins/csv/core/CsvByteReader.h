#pragma once
// Buffered byte-at-a-time reading of a converter's input, with direct access
// to the buffered run so hot loops can scan without a call per byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CsvConverterIo.h"

namespace csvcore {

class CsvByteReader {
public:
    static constexpr int kEnd = -1;

    explicit CsvByteReader(InputFile& input, std::size_t bufferSize = kInputChunk)
        : input_(input), buffer_(bufferSize) {}

    bool Rewind() {
        next_ = end_ = buffer_.data();
        failed_ = false;
        return input_.Rewind();
    }

    // True when the input ended in a read error rather than at its end.
    bool Failed() const { return failed_; }

    int Peek() {
        if (next_ == end_ && !Refill()) return kEnd;
        return *next_;
    }

    int Next() {
        if (next_ == end_ && !Refill()) return kEnd;
        return *next_++;
    }

    // The bytes already buffered after the current position; Skip(n) moves
    // past n of them.
    const std::uint8_t* Begin() const { return next_; }
    const std::uint8_t* End() const { return end_; }
    void Skip(std::size_t count) { next_ += count; }

    // Loads more input when the buffered run is used up; false at the end.
    bool Refill() {
        if (next_ != end_) return true;
        std::size_t got = input_.Read(buffer_.data(), buffer_.size());
        next_ = buffer_.data();
        end_ = next_ + got;
        if (got == 0) failed_ = input_.Failed();
        return got != 0;
    }

private:
    InputFile& input_;
    std::vector<std::uint8_t> buffer_;
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    bool failed_ = false;
};

}  // namespace csvcore
