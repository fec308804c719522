// Converts one file into a book with the default settings, so that the whole
// process can be timed beside another tool run on the same file. Files are
// the operating system's, read and written unbuffered as the plug-in's own
// host does on Windows; the book's dates are fixed.
//   ebook_convert_file SOURCE DESTINATION
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ConvertDocument.h"

namespace {

int Descriptor(ebook::HostFile* file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }

ebook::HostFile* FileOf(int descriptor) {
    return descriptor < 0 ? nullptr : reinterpret_cast<ebook::HostFile*>(static_cast<std::intptr_t>(descriptor) + 1);
}

ebook::HostFile* Open(void*, const char* path, int mode) {
    const int flags = mode == ebook::kOpenRead     ? O_RDONLY
                      : mode == ebook::kOpenCreate ? O_RDWR | O_CREAT | O_TRUNC
                                                   : O_RDWR | O_CREAT;
    return FileOf(open(path, flags, 0644));
}

int Close(void*, ebook::HostFile* file) { return close(Descriptor(file)) == 0; }

std::int32_t Seek(void*, ebook::HostFile* file, std::int32_t distance, int origin) {
    const int whence = origin == ebook::kSeekStart ? SEEK_SET : origin == ebook::kSeekCurrent ? SEEK_CUR : SEEK_END;
    const off_t at = lseek(Descriptor(file), distance, whence);
    return at < 0 || at > INT32_MAX ? -1 : static_cast<std::int32_t>(at);
}

std::int32_t Read(void*, ebook::HostFile* file, std::int32_t count, void* buffer) {
    return count < 0 ? -1 : static_cast<std::int32_t>(read(Descriptor(file), buffer, static_cast<std::size_t>(count)));
}

std::int32_t Write(void*, ebook::HostFile* file, std::int32_t count, const void* buffer) {
    return count < 0 ? -1 : static_cast<std::int32_t>(write(Descriptor(file), buffer, static_cast<std::size_t>(count)));
}

ebook::HostFile* Temporary(void*) {
    char path[] = "/tmp/ebook-convert-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor >= 0) unlink(path);
    return FileOf(descriptor);
}

void* Allocate(void*, std::uint32_t size) { return std::malloc(size ? size : 1); }

int Free(void*, void* block) {
    std::free(block);
    return 1;
}

int Continue(void*, int, void*) { return 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ebook_convert_file SOURCE DESTINATION\n");
        return 2;
    }
    const ebook::HostIoTable host = {nullptr, &Open, &Close, &Seek, &Read, &Write, &Temporary, &Allocate, &Free,
                                     &Continue};
    ebook::ConversionRequest request;
    request.host = &host;
    request.sourcePath = argv[1];
    request.destinationPath = argv[2];
    ebook::EngineEnvironment environment = ebook::DefaultEnvironment();
    // A fixed moment, so that the books of two builds can be compared.
    environment.clock = [] { return std::uint32_t{0xC0FFEE01}; };
    const int result = ebook::ConvertDocument(request, environment);
    if (result != 0) std::fprintf(stderr, "conversion result %d\n", result);
    return result == 0 ? 0 : 1;
}
