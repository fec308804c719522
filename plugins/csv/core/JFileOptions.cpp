#include "JFileOptions.h"

namespace csvcore {

bool LoadJFileOptions(CsvHostFiles& files, const std::string& path, JFileOptions& options) {
    options = JFileOptions{};
    auto in = files.OpenForReading(path);
    if (!in) return true;
    std::uint8_t bytes[2] = {0, static_cast<std::uint8_t>(',')};
    std::ptrdiff_t got = in->Read(bytes, sizeof bytes);
    if (got < 1 || bytes[0] != 1) {
        options = JFileOptions{};
        return true;
    }
    options.valid = 1;
    options.separator = static_cast<char>(bytes[1]);
    return false;
}

bool SaveJFileOptions(CsvHostFiles& files, const std::string& path, JFileOptions& options) {
    options.valid = 1;
    auto out = files.CreateForWriting(path);
    if (!out) return true;
    const std::uint8_t bytes[2] = {options.valid, static_cast<std::uint8_t>(options.separator)};
    return !(out->Write(bytes, sizeof bytes) && out->Close());
}

}  // namespace csvcore
