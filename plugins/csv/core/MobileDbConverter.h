#pragma once
// CSV to a MobileDB database (type and creator "Mdb1").
#include "CsvConverterIo.h"

namespace csvcore {

// args: {program, input path, output path, database name, column-widths
// text, separator text}; entry 0 is not read. The database name is also the
// text of every progress call. Returns 0 on success, 1 on failure with the
// text in `message` (256 bytes).
int ConvertCsvToMobileDb(int count, const char* const* args, char* message, ConverterFiles& files,
                         ConversionReport* progress);

}  // namespace csvcore
