// ebook_jpeg_gray SOURCE.jpg OUTPUT.pgm: the engine's JPEG decoder on one
// file, its gray samples written as a binary PGM, as djpeg -grayscale does,
// for timing the two side by side.
#include <cstdio>
#include <string>
#include <vector>

#include "HostCalls.h"
#include "JpegDecoder.h"
#include "PixelStore.h"
#include "RunnerFiles.h"
#include "TestHost.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ebook_jpeg_gray SOURCE.jpg OUTPUT.pgm\n");
        return 2;
    }
    ebook::test::TestHost host;
    if (!ebook::bench::LoadIntoHost(host, argv[1], "mem:image.jpg")) return 1;
    const ebook::HostIoTable& t = host.table();
    ebook::ScopedFile in(t, t.open(t.userData, "mem:image.jpg", ebook::kOpenRead));
    ebook::ScopedFile pages(t, t.temporaryFile(t.userData));
    ebook::ImageIoContext context{&t, pages.get(), 0};
    ebook::PixelStore store;
    if (!ebook::DecodeJpeg(context, in.get(), store)) {
        std::fprintf(stderr, "decode failed\n");
        return 1;
    }
    std::string pgm = "P5\n" + std::to_string(store.width) + " " + std::to_string(store.height) + "\n255\n";
    const std::size_t header = pgm.size();
    const std::size_t count = static_cast<std::size_t>(store.width) * store.height;
    pgm.resize(header + count);
    if (store.pixels && store.pixelSize == 1) {
        const auto* pixels = static_cast<const char*>(store.pixels);
        pgm.replace(header, count, pixels, count);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            pgm[header + i] = static_cast<char>(ebook::GetPixelAt(store, static_cast<std::uint32_t>(i)));
    }
    ebook::FreePixelStore(store);
    return ebook::bench::WriteFile(argv[2], pgm.data(), pgm.size()) ? 0 : 1;
}
