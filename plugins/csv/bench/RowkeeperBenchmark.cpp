// Rowkeeper conversion of the most records its format takes: 65535 rows of
// 30 fields, some quoted with separators and doubled quotes.
#include <benchmark/benchmark.h>

#include "CsvMemoryFiles.h"
#include "RowkeeperConverter.h"

namespace {

// Satisfies the converter's report parameter without adding output to the measured time.
struct QuietReport : csvcore::ConversionReport {
    void Progress(int, int, const char*) override {}
};

// There is no name row: the loop writes exactly kRowkeeperMaxRecords rows, so one more row would
// pass the format's limit.
palmdb::Bytes LargestCsv() {
    std::string csv;
    for (std::uint64_t row = 0; row < csvcore::kRowkeeperMaxRecords; ++row) {
        for (int k = 0; k < 30; ++k) {
            if (k) csv += ',';
            // Three of the thirty fields are quoted, with a comma and doubled quotes but no line
            // break, so each record stays on one line.
            if (k % 10 == 9) {
                csv += "\"quoted, \"\"value\"\" " + std::to_string(row) + "\"";
            } else {
                // The value number continues across rows; the last plain field, row 65534 with k
                // 28, gets 1966048.
                csv += "value " + std::to_string(row * 30 + static_cast<std::uint64_t>(k)) + " text";
            }
        }
        csv += "\r\n";
    }
    return palmdb::Bytes(csv.begin(), csv.end());
}

void BM_ConvertCsvToRowkeeper(benchmark::State& state) {
    csvcore::MemoryFiles files;
    // Set before the loop so that no iteration spends time keeping a copy of the database.
    files.discardOutput = true;
    files.inputs["in.csv"] = LargestCsv();
    QuietReport report;
    for (auto _ : state) {
        std::string message;
        int result = csvcore::ConvertCsvToRowkeeper(files, report, "in.csv", "out.PDB", "bench_CSV", ',', message);
        // Success is compared with the converter's own constant; any other result marks the
        // benchmark as failed with the converter's message.
        if (result != csvcore::kRowkeeperSucceeded) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(files.committedSizes);
    }
    // Input size times iterations gives the CSV bytes consumed per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.inputs["in.csv"].size()));
    state.counters["csv_bytes"] = static_cast<double>(files.inputs["in.csv"].size());
}
BENCHMARK(BM_ConvertCsvToRowkeeper)->Unit(benchmark::kMillisecond);

}  // namespace
