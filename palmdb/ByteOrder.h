#pragma once
// Big-endian fields, the handheld's byte order, read and written byte by
// byte so the result does not depend on the build's own byte order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace palmdb {

using Bytes = std::vector<std::uint8_t>;

inline void PutU8(Bytes& out, std::uint32_t value) { out.push_back(static_cast<std::uint8_t>(value)); }

inline void PutU16BE(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

inline void PutU24BE(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    PutU16BE(out, value);
}

inline void PutU32BE(Bytes& out, std::uint32_t value) {
    PutU16BE(out, value >> 16);
    PutU16BE(out, value);
}

inline void PutBytes(Bytes& out, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Exactly `width` bytes: the text cut to width - 1 characters, then NULs.
inline void PutFixedString(Bytes& out, const std::string& text, std::size_t width) {
    std::size_t n = text.size() < width ? text.size() : width - 1;
    PutBytes(out, text.data(), n);
    out.insert(out.end(), width - n, 0);
}

inline void SetU16BE(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

inline void SetU32BE(std::uint8_t* at, std::uint32_t value) {
    SetU16BE(at, value >> 16);
    SetU16BE(at + 2, value);
}

inline std::uint16_t GetU16BE(const std::uint8_t* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

inline std::uint32_t GetU24BE(const std::uint8_t* at) {
    return (static_cast<std::uint32_t>(at[0]) << 16) | (static_cast<std::uint32_t>(at[1]) << 8) | at[2];
}

inline std::uint32_t GetU32BE(const std::uint8_t* at) {
    return (static_cast<std::uint32_t>(GetU16BE(at)) << 16) | GetU16BE(at + 2);
}

// Little-endian fields, the byte order of the e-book engine's own temporary
// records, written byte by byte like the big-endian ones.
inline void SetU16LE(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void SetU32LE(std::uint8_t* at, std::uint32_t value) {
    SetU16LE(at, value);
    SetU16LE(at + 2, value >> 16);
}

inline std::uint16_t GetU16LE(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t GetU32LE(const std::uint8_t* at) {
    return GetU16LE(at) | (static_cast<std::uint32_t>(GetU16LE(at + 2)) << 16);
}

// A four-character code as the big-endian number the file stores.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace palmdb
