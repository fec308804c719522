// Decodes one JPEG file to gray the way the e-book engine does and writes
// the samples as a binary PGM, the same bytes djpeg writes, so that the two
// compare byte for byte and weigh against each other as whole processes:
//   ebook_jpeg_gray INPUT.jpg OUTPUT.pgm
//   djpeg -dct int -grayscale -outfile OUTPUT.pgm INPUT.jpg
// Files are read through a plain host table over the C library, so the
// process costs what the engine costs, with no test scaffolding.
#include <cstdio>
#include <cstdlib>

#include "JpegDecoder.h"

namespace {

std::FILE* File(ebook::HostFile* file) { return reinterpret_cast<std::FILE*>(file); }

ebook::HostIoTable StdioHost() {
    ebook::HostIoTable t{};
    t.open = [](void*, const char* path, int) { return reinterpret_cast<ebook::HostFile*>(std::fopen(path, "rb")); };
    t.close = [](void*, ebook::HostFile* f) { return std::fclose(File(f)) == 0 ? 1 : 0; };
    t.seek = [](void*, ebook::HostFile* f, std::int32_t distance, int origin) -> std::int32_t {
        const int whence = origin == ebook::kSeekEnd ? SEEK_END : origin == ebook::kSeekCurrent ? SEEK_CUR : SEEK_SET;
        if (std::fseek(File(f), distance, whence) != 0) return -1;
        return static_cast<std::int32_t>(std::ftell(File(f)));
    };
    t.read = [](void*, ebook::HostFile* f, std::int32_t count, void* buffer) {
        return static_cast<std::int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), File(f)));
    };
    t.write = [](void*, ebook::HostFile* f, std::int32_t count, const void* buffer) {
        return static_cast<std::int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), File(f)));
    };
    t.temporaryFile = [](void*) { return reinterpret_cast<ebook::HostFile*>(std::tmpfile()); };
    t.allocate = [](void*, std::uint32_t size) { return std::malloc(size); };
    t.free = [](void*, void* block) {
        std::free(block);
        return 1;
    };
    t.progress = [](void*, int, void*) { return 1; };
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ebook_jpeg_gray INPUT.jpg OUTPUT.pgm\n");
        return 2;
    }
    const ebook::HostIoTable host = StdioHost();
    ebook::HostFile* in = host.open(nullptr, argv[1], ebook::kOpenRead);
    if (!in) return 1;
    ebook::ImageIoContext context{&host, host.temporaryFile(nullptr), 0};
    ebook::PixelStore store;
    const int decoded = ebook::DecodeJpeg(context, in, store);
    host.close(nullptr, in);
    if (!decoded || !store.pixels) return 1;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    std::fprintf(out, "P5\n%u %u\n255\n", store.width, store.height);
    const auto* pixels = static_cast<const unsigned char*>(store.pixels);
    std::fwrite(pixels, 1, static_cast<std::size_t>(store.width) * store.height, out);
    ebook::FreePixelStore(store);
    return std::fclose(out) == 0 ? 0 : 1;
}
