#pragma once
// Comma-separated file to HanDBase database (type and creator "PmDB").
#include <string>

#include "CsvConverterIo.h"
#include "HanDBaseOptions.h"

namespace csvcore {

// Limits of the format: the 16-bit record count holds the master record, the
// 30 pop-up lists and the data records; a field's 16-bit width is its longest
// value plus 10.
constexpr std::size_t kHanDBaseMaxDataRows = 65535 - 31;
constexpr std::size_t kHanDBaseMaxValueLength = 65535 - 10;

// Returns 1 on success (the database committed under `outputPath`) and 0 on
// failure, with "HandBase plugin error: ..." in `message`; a failure leaves
// no output file.
int ConvertCsvToHanDBase(ConverterFiles& files, ConversionReport& report, const std::string& inputPath,
                         const std::string& outputPath, const std::string& databaseName,
                         const HandBaseOptions& options, std::string& message);

}  // namespace csvcore
