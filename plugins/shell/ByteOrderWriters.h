#pragma once
// Big-endian writers chosen by a byte-order self test, for the converters
// that write their integers through a pair of module-level converters.
// Not thread-safe: a plug-in runs one conversion at a time.
#include <cstdint>
#include <cstdio>

namespace plugin_shell {

struct ByteOrderChoice {
    bool exchange16 = false;  // else the 16-bit converter keeps its argument
    bool exchange32 = false;
};

// The decision from what a 16-bit variable holding the bytes 01 02 and a
// 32-bit variable holding 01 02 03 04 read back as numbers, each width on
// its own; false when either value is neither order.
bool ChooseByteOrder(std::uint16_t probe16, std::uint32_t probe32, ByteOrderChoice& choice);

// Runs the self test on this processor and keeps its converters; false
// when the processor's byte order is neither little- nor big-endian.
bool SelectByteOrder();

// The value through the selected converter, written in memory order at the
// file's current position; the write's result is not checked, as the file
// formats' own writers check their files at the end. Before any selection
// the bytes are written most significant first.
void WriteU16BE(std::uint32_t value, std::FILE* file);
void WriteU32BE(std::uint32_t value, std::FILE* file);
// The low byte of the value.
void WriteByte(std::uint32_t value, std::FILE* file);

}  // namespace plugin_shell
