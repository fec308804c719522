#pragma once
// "jf.opt": the 2-byte settings record of the JFile plug-in.
#include <string>

#include "CsvConverterIo.h"

namespace csvcore {

struct JFileOptions {
    std::uint8_t valid = 0;  // 1 once saved by the dialog
    char separator = ',';
};

// false when the file was read and holds a saved record; true otherwise,
// with the defaults in `options`.
bool LoadJFileOptions(CsvHostFiles& files, const std::string& path, JFileOptions& options);
// false on success, true when the file cannot be written.
bool SaveJFileOptions(CsvHostFiles& files, const std::string& path, JFileOptions& options);

}  // namespace csvcore
