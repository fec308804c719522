// The whole HanDBase conversion of arbitrary input. The first byte chooses
// the separator (its low 7 bits) and whether the first row names the fields
// (its top bit); the rest is the CSV file.
#include <cstdint>
#include <cstdlib>

#include "CsvMemoryFiles.h"
#include "HanDBaseConverter.h"
#include "palmdb/ByteOrder.h"

namespace {

struct QuietReport : csvcore::ConversionReport {
    void Progress(int, int, const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    csvcore::HandBaseOptions options;
    options.separator = data[0] & 0x7F;
    options.includeFieldNames = (data[0] & 0x80) != 0;
    csvcore::MemoryFiles files;
    files.inputs["in.csv"] = palmdb::Bytes(data + 1, data + size);
    QuietReport report;
    std::string message;
    int result = csvcore::ConvertCsvToHanDBase(files, report, "in.csv", "out.PDB", "fuzz", options, message);
    if (result == 1) {
        const palmdb::Bytes& db = files.committed.at("out.PDB");
        // Every entry must point inside the file, in order.
        std::size_t count = palmdb::GetU16BE(db.data() + 76);
        std::uint32_t previous = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t offset = palmdb::GetU32BE(db.data() + 78 + 8 * i);
            if (offset < previous || offset > db.size()) std::abort();
            previous = offset;
        }
    } else if (!files.committed.empty() || message.empty()) {
        std::abort();
    }
    return 0;
}
