// HanDBase conversion of the largest input its format takes: a name row and
// 65504 data rows of 30 values, some quoted with separators and line breaks.
#include <benchmark/benchmark.h>

#include "CsvMemoryFiles.h"
#include "HanDBaseConverter.h"

namespace {

// Progress calls are discarded, so the timing holds no reporting work.
struct QuietReport : csvcore::ConversionReport {
    void Progress(int, int, const char*) override {}
};

// Builds the whole input in memory before timing starts; the name row comes first and is not
// counted in the data row limit.
palmdb::Bytes LargestCsv() {
    std::string csv;
    for (int k = 0; k < 30; ++k) csv += (k ? ",Column " : "Column ") + std::to_string(k + 1);
    csv += "\r\n";
    for (std::size_t row = 0; row < csvcore::kHanDBaseMaxDataRows; ++row) {
        for (int k = 0; k < 30; ++k) {
            if (k) csv += ',';
            // Fields 10, 20 and 30 of each row are quoted. Their line break makes one record span
            // several lines, so rows cannot be found by line ends alone.
            if (k % 10 == 9) {
                csv += "\"quoted, \"\"value\"\"\r\nline " + std::to_string(row) + "\"";
            } else {
                // Numbering runs on across rows, so plain values differ: row 2, k 5 gives 65.
                csv += "value " + std::to_string(row * 30 + static_cast<std::size_t>(k)) + " text";
            }
        }
        csv += "\r\n";
    }
    return palmdb::Bytes(csv.begin(), csv.end());
}

void BM_ConvertCsvToHanDBase(benchmark::State& state) {
    csvcore::MemoryFiles files;
    // Output is not kept, so the timing leaves out the cost of storing a growing database.
    files.discardOutput = true;
    files.inputs["in.csv"] = LargestCsv();
    QuietReport report;
    csvcore::HandBaseOptions options;
    // Must match the input, whose first row holds the column names.
    options.includeFieldNames = true;
    for (auto _ : state) {
        std::string message;
        int result = csvcore::ConvertCsvToHanDBase(files, report, "in.csv", "out.PDB", "bench", options, message);
        // This converter reports success as 1, unlike the JFile converters, which return 0.
        if (result != 1) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(files.committedSizes);
    }
    // Throughput counts CSV bytes read, not database bytes written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.inputs["in.csv"].size()));
    state.counters["csv_bytes"] = static_cast<double>(files.inputs["in.csv"].size());
}
BENCHMARK(BM_ConvertCsvToHanDBase)->Unit(benchmark::kMillisecond);

}  // namespace
