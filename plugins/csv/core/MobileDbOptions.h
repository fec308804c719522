#pragma once
// "mdb.opt": the 257-byte settings record of the MobileDB plug-in, as
// bytes. The plug-in moves the bytes to and from its options file.
#include <cstdint>
#include <string>
#include <vector>

namespace csvcore {

constexpr std::size_t kMobileDbOptionsSize = 257;
constexpr std::size_t kMobileDbWidthsChars = 254;

struct MobileDbOptions {
    std::uint8_t valid = 0;  // 1 once saved by the dialog
    char separator = ',';
    std::string widths = "80";  // at most 254 characters
};

std::vector<std::uint8_t> EncodeMobileDbOptions(const MobileDbOptions& options);
// false when the record was saved by the dialog; true otherwise, with the
// defaults in `options`.
bool DecodeMobileDbOptions(const std::vector<std::uint8_t>& record, MobileDbOptions& options);

}  // namespace csvcore
