#pragma once
// The optional ".ifo" file beside a JFile conversion: field types, column
// widths, display settings, a password and pop-up lists.
#include <string>

#include "CsvConverterIo.h"
#include "JFileAppInfo.h"

namespace csvcore {

// Reads the info file for a table of `fieldCount` fields into `info` and
// `popupArea` (the bytes that follow the 564-byte block). Returns the error
// text, or an empty string on success.
std::string ReadInfoFile(InputFile& input, std::size_t fieldCount, JFileAppInfo& info, palmdb::Bytes& popupArea);

// The size of the AppInfo block with its pop-up area.
std::size_t GetJFileAppInfoSize(const palmdb::Bytes& popupArea);

}  // namespace csvcore
