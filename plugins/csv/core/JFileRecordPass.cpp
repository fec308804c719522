/*
 * Reads the input a second time and hands each data row to a callback that writes it as a record.
 * Row count and bytes per row are held against the sizes measured earlier; the first mismatch,
 * callback error or read failure ends the pass.
 */
#include "JFileRecordPass.h"

#include "CsvTextReader.h"

namespace csvcore {

RecordPassResult WriteRecordPass(ConverterFiles& files, const std::string& inputPath, std::size_t lineChars,
                                 const std::vector<std::uint32_t>& recordSizes, ScratchOutput& output,
                                 const std::function<std::string(std::string_view, std::size_t)>& writeRecord) {
    const std::string inputError = "Could not open input file\n";
    const std::string changed = "Input file changed during conversion\n";
    auto input = files.OpenInput(inputPath);
    if (!input) return {inputError, true};
    CsvTextReader reader(*input);
    std::string_view line;
    reader.ReadLine(lineChars, line);
    std::size_t row = 0;
    while (reader.ReadLine(lineChars, line)) {
        // A row cut short by a read error is no row.
        if (reader.Failed()) break;
        // The first pass refused rows that do not fit one read.
        if (row == recordSizes.size() || reader.LineCut()) return {changed};
        std::uint64_t before = output.Written();
        std::string error = writeRecord(line, row + 1);
        if (!error.empty()) return {error};
        // With sizes {15, 20}, a first row that adds 16 bytes to the output ends the pass here,
        // before the second row is read.
        if (output.Written() - before != recordSizes[row++]) return {changed};
    }
    if (reader.Failed()) return {inputError, true};
    if (row != recordSizes.size()) return {changed};
    return {};
}

}  // namespace csvcore
