// Throughput of the text compressor: on prose-like text held in memory, and
// on about 10 MB of real English text (the licence texts of the system,
// repeated) beside gzip -6 on the same file in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostCalls.h"
#include "TestHost.h"
#include "TextCompressor.h"

namespace {

// CompressText is timed on two kinds of input: generated words at 64 KB and 1 MB, and a file of
// licence texts that gzip compresses as well. The inputs are built before the timed loops and
// written once to a host temporary file; each iteration then compresses that same stream into new
// token and destination files. EnglishTextFile keeps its path in a static, so the compressor and
// gzip share one file whichever runs first. Rates are given in input bytes, not output bytes.
std::string Prose(std::size_t length) {
    static const char* kWords[] = {"the",  "handheld", "reads", "a",     "book",  "of",    "many",
                                   "pages", "while",   "its",   "owner", "waits", "for",   "train",
                                   "and",  "every",    "word",  "counts", "twice", "here", "again"};
    std::string text;
    // The fixed seed gives the same text for the same length, so results of separate runs can be
    // compared.
    std::uint32_t state = 1;
    while (text.size() < length) {
        // The arithmetic wraps modulo 2^32, which leaves the lowest bits with very short cycles;
        // the word and the separator are therefore taken from bits 16 and 8 upwards.
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
        text += ((state >> 8) % 11 == 0) ? ".\n" : " ";
    }
    // The loop overshoots by up to a word and its separator. Cutting to the exact length keeps the
    // byte count reported from state.range(0) true.
    text.resize(length);
    return text;
}

void CompressProse(benchmark::State& state) {
    const std::string text = Prose(static_cast<std::size_t>(state.range(0)));
    ebook::test::TestHost host;
    const ebook::HostIoTable& t = host.table();
    ebook::ScopedFile textStream(t, t.temporaryFile(t.userData));
    ebook::WriteAll(t, textStream.get(), text.data(), text.size());
    for (auto _ : state) {
        // Both outputs are new in each iteration, so no run writes after the output of an earlier
        // one. Creating and closing them is part of the measured time.
        ebook::ScopedFile tokens(t, t.temporaryFile(t.userData));
        ebook::ScopedFile destination(t, t.temporaryFile(t.userData));
        int result = ebook::CompressText(t, textStream.get(), tokens.get(), destination.get(),
                                         ebook::kTextBlockSize, ebook::kBlocksPerGroup);
        // Nothing else uses the result, so this keeps the compiler from treating it as dead.
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(CompressProse)->Arg(64 * 1024)->Arg(1024 * 1024);

constexpr std::size_t kEnglishSize = 10 * 1024 * 1024;

// The licence texts in name order, over and over, cut to 10 MB; written once
// to a scratch file so that gzip reads the very same bytes.
const std::string& EnglishTextFile() {
    // The lambda runs on the first call only; later calls return the stored path without touching
    // the disk.
    static const std::string path = [] {
        std::vector<std::filesystem::path> licences;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/share/common-licenses"))
            if (entry.is_regular_file()) licences.push_back(entry.path());
        // Directory iteration has no defined order, so without the sort the text could differ
        // between runs.
        std::sort(licences.begin(), licences.end());
        std::string text;
        // The size is tested only between whole passes over the list, so the text may grow past
        // the limit before it is cut. The empty test ends the loop when there is nothing to
        // append.
        while (!licences.empty() && text.size() < kEnglishSize) {
            for (const auto& licence : licences) {
                std::ifstream in(licence, std::ios::binary);
                text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        // The minimum lets resize only shorten; a bare resize would pad a shorter text with NULs.
        text.resize(std::min(text.size(), kEnglishSize));
        const std::string file = (std::filesystem::temp_directory_path() / "ebook-bench-english.txt").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone reads it.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }();
    return path;
}

void CompressEnglishText(benchmark::State& state) {
    std::ifstream in(EnglishTextFile(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ebook::test::TestHost host;
    const ebook::HostIoTable& t = host.table();
    ebook::ScopedFile textStream(t, t.temporaryFile(t.userData));
    ebook::WriteAll(t, textStream.get(), text.data(), text.size());
    std::size_t written = 0;
    for (auto _ : state) {
        ebook::ScopedFile tokens(t, t.temporaryFile(t.userData));
        ebook::ScopedFile destination(t, t.temporaryFile(t.userData));
        int result = ebook::CompressText(t, textStream.get(), tokens.get(), destination.get(),
                                         ebook::kTextBlockSize, ebook::kBlocksPerGroup);
        benchmark::DoNotOptimize(result);
        // Each iteration overwrites this, so the ratio below describes the last output. The seek
        // falls inside the timed loop.
        written = static_cast<std::size_t>(ebook::SeekToEnd(t, destination.get()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["output_ratio"] = static_cast<double>(written) / static_cast<double>(text.size());
}

void Gzip6SameFile(benchmark::State& state) {
    // Building the command also creates the file if needed, which keeps that work out of the timed
    // loop.
    const std::string command = "gzip -6 -c '" + EnglishTextFile() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("gzip failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEnglishSize));
}

// gzip runs in a process of its own, so both are timed by the wall clock.
BENCHMARK(CompressEnglishText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Gzip6SameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
