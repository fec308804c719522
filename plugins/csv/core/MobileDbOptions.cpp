#include "MobileDbOptions.h"

#include <cstring>

namespace csvcore {

bool LoadMobileDbOptions(CsvHostFiles& files, const std::string& path, MobileDbOptions& options) {
    options = MobileDbOptions{};
    auto in = files.OpenForReading(path);
    if (!in) return true;
    std::uint8_t bytes[kMobileDbOptionsSize] = {0, ',', '8', '0'};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        std::ptrdiff_t n = in->Read(bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < 1 || bytes[0] != 1) {
        options = MobileDbOptions{};
        return true;
    }
    options.valid = 1;
    options.separator = static_cast<char>(bytes[1]);
    // The text is NUL-terminated within its 255 bytes; a file that lacks the
    // NUL is read no further than the record.
    const char* text = reinterpret_cast<const char*>(bytes + 2);
    options.widths.assign(text, strnlen(text, kMobileDbWidthsChars));
    return false;
}

bool SaveMobileDbOptions(CsvHostFiles& files, const std::string& path, MobileDbOptions& options) {
    options.valid = 1;
    auto out = files.CreateForWriting(path);
    if (!out) return true;
    std::uint8_t bytes[kMobileDbOptionsSize] = {};
    bytes[0] = options.valid;
    bytes[1] = static_cast<std::uint8_t>(options.separator);
    std::memcpy(bytes + 2, options.widths.data(), options.widths.size() < kMobileDbWidthsChars ? options.widths.size() : kMobileDbWidthsChars);
    return !(out->Write(bytes, sizeof bytes) && out->Close());
}

}  // namespace csvcore
