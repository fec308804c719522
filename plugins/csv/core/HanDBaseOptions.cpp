/*
 * Converts the settings to and from their stored bytes, passing the separator through
 * UsableSeparator both ways.
 */
#include "HanDBaseOptions.h"

#include <algorithm>

#include "CsvSeparator.h"

namespace csvcore {

HandBaseOptions ParseHandBaseOptions(const std::uint8_t* data, std::size_t size) {
    // Stored bytes overlay the serialized defaults: a 6-byte file replaces bytes 0 to 5 and keeps
    // the comma at 8.
    std::array<std::uint8_t, kHandBaseOptionsSize> bytes = SerializeHandBaseOptions(HandBaseOptions{});
    std::copy(data, data + std::min(size, bytes.size()), bytes.begin());
    HandBaseOptions options;
    // A nonzero value in any of the four bytes counts as true.
    options.includeFieldNames = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    options.separator = UsableSeparator(bytes[8]);
    return options;
}

std::array<std::uint8_t, kHandBaseOptionsSize> SerializeHandBaseOptions(const HandBaseOptions& options) {
    std::array<std::uint8_t, kHandBaseOptionsSize> bytes{};
    bytes[0] = 1;
    bytes[4] = options.includeFieldNames ? 1 : 0;
    bytes[8] = UsableSeparator(options.separator);
    return bytes;
}

}  // namespace csvcore
