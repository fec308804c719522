#pragma once
// CSV to a JFile Pro database (type "JfDb", creator "JFil").
#include "CsvConverterIo.h"

namespace csvcore {

// args: {program, mode, input path, output path, database name}; entries 0
// and 1 are not read. Returns 0 on success, 1 on failure with the text in
// `message` (256 bytes).
int ConvertCsvToJFilePro(int count, const char* const* args, char* message, const char* progressText,
                         char separator, ConverterFiles& files, ConversionReport* progress);

}  // namespace csvcore
