// The modified UTF-8 decoder beside iconv's UTF-8 to UTF-16 on the same
// 10 MB of mixed text (mostly ASCII paths with accented and CJK names).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "ModifiedUtf8.h"

namespace {

// Built once, outside the timed work. Only whole pieces are added, so no sequence is cut and the
// text passes 10 MiB by less than one piece. It holds no U+0000 and no four-byte character, so
// both decoders accept the same bytes.
const std::string& Text() {
    static const std::string text = [] {
        const std::string pieces[] = {"C:\\Documents and Settings\\user\\My Documents\\", "Gr\xC3\xBC\xC3\x9F" "e ",
                                      "report-2004.txt ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ", "caf\xC3\xA9\\"};
        std::string out;
        for (size_t i = 0; out.size() < 10 * 1024 * 1024; ++i) out += pieces[i % 5];
        return out;
    }();
    return text;
}

void ModifiedUtf8Decoder(benchmark::State& state) {
    // Kept across iterations, so its memory is reused after the first one.
    std::u16string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeModifiedUtf8(Text(), out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(ModifiedUtf8Decoder);

void IconvUtf8ToUtf16(benchmark::State& state) {
    iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    // UTF-16 needs at most one unit per UTF-8 byte, so this size is enough.
    std::u16string out(Text().size(), u'\0');
    for (auto _ : state) {
        // iconv moves the pointers and lowers the counts, so each iteration must set all four
        // again.
        char* in = const_cast<char*>(Text().data());
        size_t inLeft = Text().size();
        char* outPtr = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * 2;
        benchmark::DoNotOptimize(iconv(converter, &in, &inLeft, &outPtr, &outLeft));
    }
    iconv_close(converter);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(IconvUtf8ToUtf16);

}  // namespace
