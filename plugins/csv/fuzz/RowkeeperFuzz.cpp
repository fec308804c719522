// The whole Rowkeeper conversion of arbitrary input. The first byte is the
// separator; the rest is the CSV file.
#include <cstdint>
#include <cstdlib>

#include "CsvFuzzChecks.h"
#include "RowkeeperConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    csvcore::MemoryFiles files;
    files.inputs["in.csv"] = palmdb::Bytes(data + 1, data + size);
    csvfuzz::QuietReport report;
    std::string message;
    int result = csvcore::ConvertCsvToRowkeeper(files, report, "in.csv", "out.PDB", "fuzz_CSV", data[0], message);
    if (const palmdb::Bytes* db = csvfuzz::CheckCommitted(result == csvcore::kRowkeeperSucceeded, files, "out.PDB")) {
        // Each record must end where the next begins: walk its fields.
        std::size_t count = palmdb::GetU16BE(db->data() + 76);
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t at = palmdb::GetU32BE(db->data() + 78 + 8 * i);
            std::size_t end = i + 1 < count ? palmdb::GetU32BE(db->data() + 78 + 8 * (i + 1)) : db->size();
            if (at + 2 > end || end > db->size()) std::abort();
        }
    } else if (!files.committed.empty()) {
        std::abort();
    }
    return 0;
}
