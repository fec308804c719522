// The whole HanDBase conversion of arbitrary input. The first byte chooses
// the separator (its low 7 bits) and whether the first row names the fields
// (its top bit); the rest is the CSV file.
#include <cstdint>
#include <cstdlib>

#include "CsvFuzzChecks.h"
#include "HanDBaseConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    csvcore::HandBaseOptions options;
    options.separator = data[0] & 0x7F;
    options.includeFieldNames = (data[0] & 0x80) != 0;
    csvcore::MemoryFiles files;
    files.inputs["in.csv"] = palmdb::Bytes(data + 1, data + size);
    csvfuzz::QuietReport report;
    std::string message;
    int result = csvcore::ConvertCsvToHanDBase(files, report, "in.csv", "out.PDB", "fuzz", options, message);
    if (const palmdb::Bytes* db = csvfuzz::CheckCommitted(result == 1, files, "out.PDB")) {
        csvfuzz::CheckEntriesInOrder(*db, 0);
    } else if (!files.committed.empty() || message.empty()) {
        std::abort();
    }
    return 0;
}
