// DecodeJpeg on a photo-like 4000 x 3000 baseline 4:2:0 quality-90 JFIF, in
// memory and through the temporary file, and a whole image source (decode,
// scale, dither). One run of djpeg on the same file is printed beside.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ConvertDocument.h"
#include "HostCalls.h"
#include "JpegDecoder.h"
#include "TestHost.h"

namespace {

// The JPEG decoder is timed alone, in memory and with memory withheld, and then as part of a whole
// conversion. MakePhotoJpeg draws a picture, has cjpeg encode it and times djpeg on it once;
// PhotoJpeg keeps the path, so the benches share one file and the setup stays outside their loops.
// Both tools must be installed, since a failing command aborts the process.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth gradients, rings and noise, roughly what a photograph costs.
std::string MakePhotoJpeg() {
    const std::string ppm = "/tmp/ls-jpeg-bench.ppm";
    const std::string jpeg = "/tmp/ls-jpeg-bench.jpg";
    FILE* out = std::fopen(ppm.c_str(), "wb");
    std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
    // One row of three bytes per pixel, 12,000 bytes, is reused for all 3,000 rows.
    std::string row(3 * kWidth, '\0');
    std::uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1103515245u + 12345u;
            // The remainder 0 to 24 is shifted to -12 to 12, so the noise brightens and darkens
            // alike.
            const int noise = static_cast<int>((state >> 16) % 25) - 12;
            const int dx = x - 2000, dy = y - 1500;
            // Squared distance makes the rings narrower towards the edges. At the corner x = 0, y
            // = 0 it is 6,250,000; divided by 4000 that is 1562, and modulo 64 it gives 26.
            const int ring = ((dx * dx + dy * dy) / 4000) % 64;
            auto clamp = [](int v) { return static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : v); };
            // Sums can leave the byte range: at the right edge 254 + 63 + 12 = 329, which would
            // wrap to 73 without the clamp.
            row[3 * x] = clamp(x * 255 / kWidth + ring + noise);
            row[3 * x + 1] = clamp(y * 255 / kHeight - ring + noise);
            row[3 * x + 2] = clamp(((x ^ y) & 0xFF) / 2 + noise);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    // Closing flushes the buffered rows, which cjpeg needs on disk before it starts.
    std::fclose(out);
    const std::string command = "cjpeg -quality 90 -sample 2x2 -outfile " + jpeg + " " + ppm;
    if (std::system(command.c_str()) != 0) std::abort();
    // The clock starts after encoding, but the figure includes starting djpeg and reading the
    // file.
    const auto start = std::chrono::steady_clock::now();
    if (std::system(("djpeg -dct int -grayscale -outfile /dev/null " + jpeg).c_str()) != 0) std::abort();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("djpeg -dct int -grayscale, one run: %.1f ms\n", ms);
    return jpeg;
}

const std::string& PhotoJpeg() {
    static const std::string path = MakePhotoJpeg();
    return path;
}

void Decode(benchmark::State& state, bool fileMode) {
    ebook::test::TestHost host;
    host.PutFile("mem:photo.jpg", ebook::test::ReadDiskFile(PhotoJpeg()));
    // The host then grants no more than one PageCache, so the samples have to go through the pages
    // file.
    if (fileMode) host.allocationLimit = sizeof(ebook::PageCache);
    const ebook::HostIoTable& t = host.table();
    // Opened once for all iterations, which decode from this same handle with no rewind here.
    ebook::ScopedFile in(t, t.open(t.userData, "mem:photo.jpg", ebook::kOpenRead));
    for (auto _ : state) {
        ebook::ScopedFile pages(t, t.temporaryFile(t.userData));
        ebook::ImageIoContext context{&t, pages.get(), 0};
        ebook::PixelStore store;
        if (!ebook::DecodeJpeg(context, in.get(), store)) state.SkipWithError("decode failed");
        // Released in each iteration, also after a failed decode, and before the pages file closes
        // at the end of the scope.
        ebook::FreePixelStore(store);
    }
}

void DecodeInMemory(benchmark::State& state) { Decode(state, false); }
void DecodeThroughTemporaryFile(benchmark::State& state) { Decode(state, true); }

void WholeImageSource(benchmark::State& state) {
    ebook::test::TestHost host;
    host.PutFile("mem:photo.jpg", ebook::test::ReadDiskFile(PhotoJpeg()));
    ebook::ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "mem:photo.jpg";
    request.destinationPath = "mem:photo.pdb";
    for (auto _ : state)
        if (ebook::ConvertDocument(request, host.Environment()) != ebook::kEngineSuccess)
            state.SkipWithError("conversion failed");
}

BENCHMARK(DecodeInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeThroughTemporaryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeImageSource)->Unit(benchmark::kMillisecond);

}  // namespace
