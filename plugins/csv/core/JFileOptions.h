#pragma once
// "jf.opt": the 2-byte settings record of the JFile plug-in, as bytes. The
// plug-in moves the bytes to and from its options file.
#include <cstdint>
#include <vector>

namespace csvcore {

constexpr std::size_t kJFileOptionsSize = 2;

struct JFileOptions {
    std::uint8_t valid = 0;  // 1 once saved by the dialog
    char separator = ',';
};

std::vector<std::uint8_t> EncodeJFileOptions(const JFileOptions& options);
// false when the record was saved by the dialog; true otherwise, with the
// defaults in `options`.
bool DecodeJFileOptions(const std::vector<std::uint8_t>& record, JFileOptions& options);

}  // namespace csvcore
