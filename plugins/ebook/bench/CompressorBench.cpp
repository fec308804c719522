// Throughput of the text compressor on prose-like text held in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "HostCalls.h"
#include "TestHost.h"
#include "TextCompressor.h"

namespace {

std::string Prose(std::size_t length) {
    static const char* kWords[] = {"the",  "handheld", "reads", "a",     "book",  "of",    "many",
                                   "pages", "while",   "its",   "owner", "waits", "for",   "train",
                                   "and",  "every",    "word",  "counts", "twice", "here", "again"};
    std::string text;
    std::uint32_t state = 1;
    while (text.size() < length) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
        text += ((state >> 8) % 11 == 0) ? ".\n" : " ";
    }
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
        ebook::ScopedFile tokens(t, t.temporaryFile(t.userData));
        ebook::ScopedFile destination(t, t.temporaryFile(t.userData));
        int result = ebook::CompressText(t, textStream.get(), tokens.get(), destination.get(),
                                         ebook::kTextBlockSize, ebook::kBlocksPerGroup);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(CompressProse)->Arg(64 * 1024)->Arg(1024 * 1024);

}  // namespace
