#pragma once
// CSV to a JFile database (type "JbDb", creator "JBas").
#include "CsvConverterIo.h"

namespace csvcore {

// args: {program, mode, input path, output path, database name[, info file]};
// entries 0 and 1 are not read, the info file only when count is 6.
// "jconv.err" and a relative info-file name are opened through `files`
// relative to the current folder. Returns 0 on success, 1 on failure with
// the text in `message` (256 bytes).
int ConvertCsvToJFile(int count, const char* const* args, char* message, const char* progressText,
                      char separator, ConverterFiles& files, ConversionReport* progress);

}  // namespace csvcore
