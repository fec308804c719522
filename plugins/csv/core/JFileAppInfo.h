#pragma once
// The AppInfo block of the two JFile formats. Both have the same shape:
// a table of field names, types and widths sized for the format's most
// fields, then display settings, then a password area.
#include <cstdint>
#include <string>
#include <vector>

#include "palmdb/ByteOrder.h"

namespace csvcore {

constexpr std::size_t kJFileNameSize = 21;  // 20 characters and a NUL
constexpr std::uint32_t kJFileDate = 0x33332675u;

struct JFileAppInfo {
    std::vector<std::string> names;    // F entries
    std::vector<std::uint16_t> types;  // one per table slot
    std::vector<std::uint16_t> widths;
    std::uint16_t editWidth = 80;
    std::uint16_t passwordLock = 0;
    std::uint16_t firstColumn = 1;
    std::string password;

    // The defaults the converters start from: type 1, width 80 everywhere.
    explicit JFileAppInfo(std::size_t slots) : types(slots, 1), widths(slots, 80) {}
};

struct JFileLayout {
    std::size_t slots;             // 20 or 50
    std::uint16_t constant;        // 452 or 576, meaning known only to the handheld
    std::size_t passwordAreaSize;  // 12 or 404
};

constexpr JFileLayout kJFileLayout{20, 452, 12};
constexpr JFileLayout kJFileProLayout{50, 576, 404};

// 564 bytes for JFile, 1706 for JFile Pro.
void AppendJFileAppInfo(palmdb::Bytes& out, const JFileAppInfo& info, const JFileLayout& layout);

// Header and record list of both formats: records follow each other from
// `firstRecord` on; the list is followed by the bytes 8C 00.
void AppendJFileHeaderAndList(palmdb::Bytes& out, const std::string& name, std::uint32_t type,
                              std::uint32_t creator, const std::vector<std::uint32_t>& recordSizes,
                              std::uint32_t firstRecord);

}  // namespace csvcore
