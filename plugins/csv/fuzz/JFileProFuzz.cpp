// The JFile Pro core on arbitrary CSV text; byte 0 picks the separator.
#include <string>

#include "CsvFuzzChecks.h"
#include "JFileProConverter.h"

// Any byte may be the separator, NUL included. An input of one byte runs the core on an empty CSV
// file, and inputs above 65536 bytes are passed over.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    csvcore::MemoryFiles files;
    files.inputs["in.csv"] = csvfuzz::AsBytes(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const char* args[] = {"jconv.exe", "1", "in.csv", "out.PDB", "Fuzz"};
    char message[256];
    int result = csvcore::ConvertCsvToJFilePro(5, args, message, "Fuzz", static_cast<char>(data[0]), files, nullptr);
    csvfuzz::CheckOutcome(result, files, "out.PDB");
    return 0;
}
