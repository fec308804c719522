#pragma once
// Comma-separated file to Rowkeeper database (type "MCSV", creator "MAbb"):
// one record per line holding a byte other than CR and LF, each record with
// its own number of fields.
#include <cstdint>
#include <string>

#include "CsvConverterIo.h"

namespace csvcore {

enum RowkeeperResult : int {
    kRowkeeperSucceeded = 0,
    kRowkeeperNoByteOrder = 1,  // message left empty
    kRowkeeperFailed = 2,
};

// The 16-bit record count and field counts of the format.
constexpr std::uint64_t kRowkeeperMaxRecords = 65535;
constexpr std::uint64_t kRowkeeperMaxFields = 65535;

// Writes big-endian whatever the processor, but keeps the plug-ins' byte-order
// self test and its result 1 for a processor of neither order.
// `message` receives the failure text; a failure leaves no output file.
int ConvertCsvToRowkeeper(ConverterFiles& files, ConversionReport& report, const std::string& inputPath,
                          const std::string& outputPath, const std::string& databaseName,
                          std::uint8_t separator, std::string& message);

}  // namespace csvcore
