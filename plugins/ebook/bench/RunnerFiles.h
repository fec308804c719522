#pragma once
// The files of the whole-process runners: the input read into a memory file
// of the test host in one piece, the result written out in one piece, so the
// engine's work is timed rather than the test host's disk path.
#include <cstdio>
#include <string>

#include "TestHost.h"

namespace ebook::bench {

inline std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

inline bool LoadIntoHost(test::TestHost& host, const char* path, const std::string& memoryPath) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return false;
    }
    test::Bytes bytes;
    std::uint8_t chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) != 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(in);
    host.PutFile(memoryPath, bytes);
    return true;
}

inline bool WriteFile(const char* path, const void* data, std::size_t size) {
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

inline bool SaveFromHost(const test::TestHost& host, const std::string& memoryPath, const char* path) {
    const test::Bytes bytes = host.File(memoryPath);
    return WriteFile(path, bytes.data(), bytes.size());
}

}  // namespace ebook::bench
