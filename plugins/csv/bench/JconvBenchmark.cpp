// Throughput of the JFile, JFile Pro and MobileDB cores on the largest CSV
// file each format takes: the most rows, each line as long as the format's
// line and field limits allow, with quoted fields among plain ones.
#include <benchmark/benchmark.h>

#include <string>

#include "CsvMemoryFiles.h"
#include "JFileConverter.h"
#include "JFileProConverter.h"
#include "MobileDbConverter.h"

namespace {

// `quoted` fields hold a separator and a doubled quote; every field is
// `width` characters raw.
std::string Field(std::size_t width, bool quoted, bool doubledQuote, std::size_t seed) {
    std::string text;
    for (std::size_t i = 0; text.size() < width; ++i) text.push_back(static_cast<char>('a' + (seed + i) % 26));
    if (quoted) {
        text.front() = '"';
        text.back() = '"';
        text[width / 2] = ',';
        if (doubledQuote) text.replace(width / 3, 2, "\"\"");
    }
    return text;
}

std::string MakeCsv(std::size_t rows, std::size_t fields, std::size_t width, bool doubledQuote) {
    std::string csv;
    for (std::size_t f = 0; f < fields; ++f) csv += (f ? "," : "") + std::string("F") + std::to_string(f);
    csv += "\n";
    std::string line;
    for (std::size_t r = 0; r < rows; ++r) {
        line.clear();
        for (std::size_t f = 0; f < fields; ++f) {
            if (f) line += ',';
            line += Field(width, (r + f) % 4 == 0, doubledQuote, r + f);
        }
        csv += line;
        csv += "\r\n";
    }
    return csv;
}

template <typename Run>
void Convert(benchmark::State& state, const std::string& csv, Run run) {
    csvcore::MemoryFiles files;
    files.inputs["in.csv"] = palmdb::Bytes(csv.begin(), csv.end());
    // The converter is measured, not a growing copy of its output.
    files.discardOutput = true;
    char message[256];
    for (auto _ : state) {
        if (run(files, message) != 0) state.SkipWithError(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
    state.counters["output_MB"] = static_cast<double>(files.committedSizes["out.PDB"]) / 1e6;
}

void BM_JFile(benchmark::State& state) {
    // 50000 rows of 20 fields, 3979 characters a line.
    static const std::string csv = MakeCsv(50000, 20, 198, true);
    Convert(state, csv, [](csvcore::MemoryFiles& files, char* message) {
        const char* args[] = {"jconv.exe", "1", "in.csv", "out.PDB", "Bench"};
        return csvcore::ConvertCsvToJFile(5, args, message, "Bench", ',', files, nullptr);
    });
}

void BM_JFilePro(benchmark::State& state) {
    // 32000 rows of 50 fields, 9999 characters a line.
    static const std::string csv = MakeCsv(32000, 50, 199, true);
    Convert(state, csv, [](csvcore::MemoryFiles& files, char* message) {
        const char* args[] = {"jconv.exe", "1", "in.csv", "out.PDB", "Bench"};
        return csvcore::ConvertCsvToJFilePro(5, args, message, "Bench", ',', files, nullptr);
    });
}

void BM_MobileDb(benchmark::State& state) {
    // 65531 rows of 20 fields, 4079 characters a line.
    static const std::string csv = MakeCsv(65531, 20, 203, false);
    Convert(state, csv, [](csvcore::MemoryFiles& files, char* message) {
        const char* args[] = {"mdbconv.exe", "in.csv", "out.PDB", "Bench", "80", ","};
        return csvcore::ConvertCsvToMobileDb(6, args, message, files, nullptr);
    });
}

BENCHMARK(BM_JFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JFilePro)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MobileDb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
