#pragma once
// "mdb.opt": the 257-byte settings record of the MobileDB plug-in.
#include <string>

#include "CsvConverterIo.h"

namespace csvcore {

constexpr std::size_t kMobileDbOptionsSize = 257;
constexpr std::size_t kMobileDbWidthsChars = 254;

struct MobileDbOptions {
    std::uint8_t valid = 0;  // 1 once saved by the dialog
    char separator = ',';
    std::string widths = "80";  // at most 254 characters
};

// false when the file was read and holds a saved record; true otherwise,
// with the defaults in `options`.
bool LoadMobileDbOptions(CsvHostFiles& files, const std::string& path, MobileDbOptions& options);
// false on success, true when the file cannot be written.
bool SaveMobileDbOptions(CsvHostFiles& files, const std::string& path, MobileDbOptions& options);

}  // namespace csvcore
