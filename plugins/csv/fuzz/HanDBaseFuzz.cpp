// The whole HanDBase conversion of arbitrary input. The first byte is the
// separator, any of the 256 (those the reader refuses included); bit 0 of
// the second tells whether the first row names the fields; the rest is the
// CSV file.
#include <cstdint>
#include <cstdlib>

#include "CsvFuzzChecks.h"
#include "HanDBaseConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    csvcore::HandBaseOptions options;
    options.separator = data[0];
    options.includeFieldNames = (data[1] & 1) != 0;
    csvcore::MemoryFiles files;
    files.inputs["in.csv"] = palmdb::Bytes(data + 2, data + size);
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
