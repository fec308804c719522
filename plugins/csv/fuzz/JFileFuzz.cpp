// The JFile core on arbitrary CSV and info-file text. Byte 0 picks the
// separator, byte 1 whether an info file is given; the rest is the CSV,
// followed by the info file after the marker "@@IFO@@".
#include <string>

#include "CsvFuzzChecks.h"
#include "JFileConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1 << 16)) return 0;
    const char separator = static_cast<char>(data[0]);
    const bool withInfo = data[1] & 1;
    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    csvcore::MemoryFiles files;
    std::size_t marker = rest.find("@@IFO@@");
    files.inputs["in.csv"] = csvfuzz::AsBytes(rest.substr(0, marker));
    if (withInfo) {
        files.inputs["in.ifo"] = csvfuzz::AsBytes(marker == std::string::npos ? std::string() : rest.substr(marker + 7));
    }
    const char* args[] = {"jconv.exe", "1", "in.csv", "out.PDB", "Fuzz", "in.ifo"};
    char message[256];
    int result = csvcore::ConvertCsvToJFile(withInfo ? 6 : 5, args, message, "Fuzz", separator, files, nullptr);
    csvfuzz::CheckOutcome(result, files, "out.PDB");
    return 0;
}
