/*
 * Packs the plug-in's settings into a fixed-size byte record and unpacks them again, passing the
 * separator through UsableSeparator both ways. A record of another size, or without the valid
 * mark, yields the defaults.
 */
#include "MobileDbOptions.h"

#include <cstring>

#include "CsvSeparator.h"

namespace csvcore {

std::vector<std::uint8_t> EncodeMobileDbOptions(const MobileDbOptions& options) {
    std::vector<std::uint8_t> record(kMobileDbOptionsSize, 0);
    record[0] = options.valid;
    record[1] = UsableSeparator(static_cast<std::uint8_t>(options.separator));
    std::size_t n = options.widths.size() < kMobileDbWidthsChars ? options.widths.size() : kMobileDbWidthsChars;
    // At most 254 characters fill bytes 2 to 255, so byte 256 of the zero-filled record stays as a
    // closing NUL.
    std::memcpy(record.data() + 2, options.widths.data(), n);
    return record;
}

bool DecodeMobileDbOptions(const std::vector<std::uint8_t>& record, MobileDbOptions& options) {
    options = MobileDbOptions{};
    if (record.size() != kMobileDbOptionsSize || record[0] != 1) return true;
    options.valid = 1;
    options.separator = UsableSeparator(static_cast<char>(record[1]));
    // The text ends at its NUL, and never past its 254 characters.
    const char* text = reinterpret_cast<const char*>(record.data() + 2);
    options.widths.assign(text, strnlen(text, kMobileDbWidthsChars));
    return false;
}

}  // namespace csvcore
