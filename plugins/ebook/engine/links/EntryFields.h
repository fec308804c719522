#pragma once
// Little-endian fields written and read in order, whatever the build's own
// byte order: the layout of the link and document streams' entries.
#include <cstdint>

#include "palmdb/ByteOrder.h"

namespace ebook {

class FieldWriter {
public:
    explicit FieldWriter(std::uint8_t* out) : out_(out) {}
    void U8(std::uint32_t value) { *out_++ = static_cast<std::uint8_t>(value); }
    void U16(std::uint32_t value) {
        palmdb::SetU16LE(out_, value);
        out_ += 2;
    }
    void U32(std::uint32_t value) {
        palmdb::SetU32LE(out_, value);
        out_ += 4;
    }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }

private:
    std::uint8_t* out_;
};

class FieldReader {
public:
    explicit FieldReader(const std::uint8_t* in) : in_(in) {}
    std::uint8_t U8() { return *in_++; }
    std::uint16_t U16() {
        in_ += 2;
        return palmdb::GetU16LE(in_ - 2);
    }
    std::uint32_t U32() {
        in_ += 4;
        return palmdb::GetU32LE(in_ - 4);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

private:
    const std::uint8_t* in_;
};

}  // namespace ebook
