/*
 * Turns a CLSPrefs into its archive bytes and back. Both directions use the same header constants,
 * followed by the fields as 32-bit values, so a change of layout must be made in both. Encoding
 * writes the current schema; decoding also takes the one with the mode alone.
 */
#include "Prefs.h"

#include <cstring>

namespace {

// The archive writes a class the first time it appears as this tag, the
// schema number, the name's length and the name, all little-endian.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kSchemaModeOnly = 0x0100;
constexpr uint16_t kSchemaCurrent = 0x0101;
constexpr char kClassName[] = "CLSPrefs";
// The name is stored without its NUL, hence the minus one.
constexpr size_t kClassNameLength = sizeof kClassName - 1;
// Three 16-bit values and 8 characters make 14 bytes; three 32-bit fields bring the archive to 26.
constexpr size_t kHeaderSize = 6 + kClassNameLength;

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    // The low byte goes first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t GetU32(const uint8_t* at) {
    // Widening to unsigned before the shift keeps a top byte of 0x80 or more from overflowing int.
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

std::vector<uint8_t> EncodePrefs(const CLSPrefs& prefs) {
    std::vector<uint8_t> out;
    PutU16(out, kNewClassTag);
    PutU16(out, kSchemaCurrent);
    PutU16(out, static_cast<uint16_t>(kClassNameLength));
    out.insert(out.end(), kClassName, kClassName + kClassNameLength);
    PutU32(out, static_cast<uint32_t>(prefs.GetMode()));
    PutU32(out, prefs.GetTotalMemory(0));
    PutU32(out, prefs.GetFreeMemory(0));
    return out;
}

std::optional<CLSPrefs> TryDecodePrefs(const uint8_t* bytes, size_t size) {
    // The size test must stay first, because the other tests read the header.
    if (size < kHeaderSize || GetU16(bytes) != kNewClassTag || GetU16(bytes + 4) != kClassNameLength ||
        std::memcmp(bytes + 6, kClassName, kClassNameLength) != 0) {
        return std::nullopt;
    }
    const uint16_t schema = GetU16(bytes + 2);
    const uint8_t* fields = bytes + kHeaderSize;
    const size_t fieldBytes = size - kHeaderSize;
    CLSPrefs prefs;
    // Bytes after the fields are ignored, and the memory figures keep their initial 0 in this
    // schema.
    if (schema == kSchemaModeOnly && fieldBytes >= 4) {
        prefs.SetMode(static_cast<TranslationMode>(static_cast<int32_t>(GetU32(fields))));
    } else if (schema == kSchemaCurrent && fieldBytes >= 12) {
        prefs.SetMode(static_cast<TranslationMode>(static_cast<int32_t>(GetU32(fields))));
        prefs.SetTotalMemory(0, GetU32(fields + 4));
        prefs.SetFreeMemory(0, GetU32(fields + 8));
    } else {
        // A current-schema archive with only 4 field bytes ends here; its mode is not salvaged.
        return std::nullopt;
    }
    return prefs;
}

// Callers cannot tell a rejected archive from one holding initial values; TryDecodePrefs can.
CLSPrefs DecodePrefs(const uint8_t* bytes, size_t size) { return TryDecodePrefs(bytes, size).value_or(CLSPrefs()); }
