/*
 * Writes integers to a C stream with the most significant byte first. The writers convert through
 * two function pointers, which start with versions that work on any processor; SelectByteOrder
 * probes the byte order once and puts in a plain swap or a pass-through. Calling it is optional,
 * as the bytes written are the same.
 */
#include "plugins/shell/ByteOrderWriters.h"

#include <cstring>

namespace plugin_shell {

namespace {

// 0x1234 becomes 0x3412; the cast drops the bits that the shift in int moved above 16.
std::uint16_t Exchange16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
std::uint32_t Exchange32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
std::uint16_t Same16(std::uint16_t v) { return v; }
std::uint32_t Same32(std::uint32_t v) { return v; }

// Most significant byte first whatever the processor: what the converters
// produce once chosen, used until a selection has been made.
std::uint16_t BigEndian16(std::uint16_t v) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    std::uint16_t out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}
std::uint32_t BigEndian32(std::uint32_t v) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    std::uint32_t out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

std::uint16_t (*g_convert16)(std::uint16_t) = BigEndian16;
std::uint32_t (*g_convert32)(std::uint32_t) = BigEndian32;

}  // namespace

// The probes are the bytes 1, 2 (and 3, 4) read as integers: 0x0201 means the low byte comes first
// and a swap is needed. On false, choice may be half filled.
bool ChooseByteOrder(std::uint16_t probe16, std::uint32_t probe32, ByteOrderChoice& choice) {
    if (probe16 == 0x0201) {
        choice.exchange16 = true;
    } else if (probe16 == 0x0102) {
        choice.exchange16 = false;
    } else {
        return false;
    }
    if (probe32 == 0x04030201u) {
        choice.exchange32 = true;
    } else if (probe32 == 0x01020304u) {
        choice.exchange32 = false;
    } else {
        return false;
    }
    return true;
}

bool SelectByteOrder() {
    const std::uint8_t bytes16[2] = {0x01, 0x02};
    const std::uint8_t bytes32[4] = {0x01, 0x02, 0x03, 0x04};
    std::uint16_t probe16;
    std::uint32_t probe32;
    std::memcpy(&probe16, bytes16, sizeof probe16);
    std::memcpy(&probe32, bytes32, sizeof probe32);
    ByteOrderChoice choice;
    if (!ChooseByteOrder(probe16, probe32, choice)) return false;
    // Reached only when both probes were recognised, so the pointers change together or keep their
    // starting functions.
    g_convert16 = choice.exchange16 ? Exchange16 : Same16;
    g_convert32 = choice.exchange32 ? Exchange32 : Same32;
    return true;
}

// Only the low 16 bits are written: 0x12345 gives the bytes 23 45.
void WriteU16BE(std::uint32_t value, std::FILE* file) {
    std::uint16_t converted = g_convert16(static_cast<std::uint16_t>(value));
    std::fwrite(&converted, 1, sizeof converted, file);
}

void WriteU32BE(std::uint32_t value, std::FILE* file) {
    std::uint32_t converted = g_convert32(value);
    std::fwrite(&converted, 1, sizeof converted, file);
}

void WriteByte(std::uint32_t value, std::FILE* file) {
    std::fputc(static_cast<int>(value & 0xFF), file);
}

}  // namespace plugin_shell
