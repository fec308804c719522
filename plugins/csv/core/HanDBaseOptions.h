#pragma once
// The HanDBase plug-in's settings as stored in "hb.opt": 12 bytes, a valid
// flag, the include-field-names flag (32-bit little-endian) at offset 4 and
// the separator at offset 8.
#include <array>
#include <cstddef>
#include <cstdint>

namespace csvcore {

constexpr std::size_t kHandBaseOptionsSize = 12;

struct HandBaseOptions {
    bool includeFieldNames = false;
    std::uint8_t separator = ',';
};

// A shorter file leaves the bytes it does not reach at their defaults.
HandBaseOptions ParseHandBaseOptions(const std::uint8_t* data, std::size_t size);
std::array<std::uint8_t, kHandBaseOptionsSize> SerializeHandBaseOptions(const HandBaseOptions& options);

}  // namespace csvcore
