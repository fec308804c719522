// The MobileDB core on arbitrary CSV text; byte 0 picks the separator, and
// the first line after it is the column-widths text.
#include <string>

#include "CsvFuzzChecks.h"
#include "MobileDbConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    const std::string separator(1, static_cast<char>(data[0]));
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t lineEnd = rest.find('\n');
    const std::string widths = lineEnd == std::string::npos ? rest : rest.substr(0, lineEnd);
    csvcore::MemoryFiles files;
    files.inputs["in.csv"] = csvfuzz::AsBytes(lineEnd == std::string::npos ? std::string() : rest.substr(lineEnd + 1));
    const char* args[] = {"mdbconv.exe", "in.csv", "out.PDB", "Fuzz", widths.c_str(), separator.c_str()};
    char message[256];
    int result = csvcore::ConvertCsvToMobileDb(6, args, message, files, nullptr);
    csvfuzz::CheckOutcome(result, files, "out.PDB");
    return 0;
}
