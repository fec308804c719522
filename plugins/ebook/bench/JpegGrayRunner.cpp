// Decodes one JPEG file to gray the way the e-book engine does and writes
// the samples as a binary PGM, the same bytes djpeg writes, so that the two
// compare byte for byte and weigh against each other as whole processes:
//   ebook_jpeg_gray INPUT.jpg OUTPUT.pgm
//   djpeg -dct int -grayscale -outfile OUTPUT.pgm INPUT.jpg
// Files are read through a plain host table over the C library, so the
// process costs what the engine costs, with no test scaffolding; the rows
// are written as the decoder hands them out, as djpeg writes its own.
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

// The PGM header, then the rows as they come.
class PgmWriter : public ebook::GrayRowSink {
public:
    explicit PgmWriter(std::FILE* out) : out_(out) {}
    bool Begin(std::uint32_t width, std::uint32_t height) override {
        width_ = width;
        return std::fprintf(out_, "P5\n%u %u\n255\n", width, height) > 0;
    }
    bool Rows(const std::uint8_t* samples, std::uint32_t count, std::uint32_t stride) override {
        for (std::uint32_t y = 0; y < count; ++y)
            if (std::fwrite(samples + static_cast<std::size_t>(y) * stride, 1, width_, out_) != width_) return false;
        return true;
    }

private:
    std::FILE* out_;
    std::uint32_t width_ = 0;
};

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
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    PgmWriter writer(out);
    const int decoded = ebook::DecodeJpegRows(context, in, writer);
    host.close(nullptr, in);
    const bool closed = std::fclose(out) == 0;
    return decoded && closed ? 0 : 1;
}
