/*
 * Packs the JFile settings into two bytes, the valid flag and then the separator, and unpacks
 * them; both directions pass the separator through UsableSeparator.
 */
#include "JFileOptions.h"

#include "CsvSeparator.h"

namespace csvcore {

std::vector<std::uint8_t> EncodeJFileOptions(const JFileOptions& options) {
    return {options.valid, UsableSeparator(static_cast<std::uint8_t>(options.separator))};
}

bool DecodeJFileOptions(const std::vector<std::uint8_t>& record, JFileOptions& options) {
    options = JFileOptions{};
    // A record that is too short or has another first byte leaves the defaults set above.
    if (record.size() < kJFileOptionsSize || record[0] != 1) return true;
    options.valid = 1;
    options.separator = UsableSeparator(static_cast<char>(record[1]));
    return false;
}

}  // namespace csvcore
