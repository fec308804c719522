#pragma once
// A read window over a host stream for the image decoders: one host read per
// 8 KB of sequential input, and direct reads for headers and palettes. Each
// read costs the host a seek and a call into the system, which at 512 bytes
// a time was a good part of decoding a large photograph.
#include <cstdint>

#include "HostIo.h"
#include "PixelStore.h"

namespace ebook {

constexpr std::uint32_t kReaderWindow = 8192;

struct ByteReader {
    const ImageIoContext* owner = nullptr;
    HostFile* stream = nullptr;
    std::uint32_t base = 0;
    std::uint32_t length = 0;
    std::uint32_t position = 0;
    std::uint32_t windowStart = 0;
    std::uint32_t windowLength = 0;
    std::uint8_t window[kReaderWindow];
};

constexpr std::uint32_t kToStreamEnd = 0xFFFFFFFF;

// A length of kToStreamEnd reads up to the end of the stream.
int OpenByteReader(ByteReader& reader, const ImageIoContext& context, HostFile* stream, std::uint32_t base,
                   std::uint32_t length);
int FillReaderWindow(ByteReader& reader);
// count bytes straight from the stream; count on success, else 0.
std::uint32_t ReadBlock(ByteReader& reader, std::uint32_t count, void* buffer);

inline std::uint32_t GetReaderPosition(const ByteReader& reader) { return reader.position; }
inline void SetReaderPosition(ByteReader& reader, std::uint32_t position) { reader.position = position; }

// 0..255, or -1 at the end or when a read fails.
inline int ReadByte(ByteReader& reader) {
    if (reader.position >= reader.length) return -1;
    const std::uint32_t offset = reader.position - reader.windowStart;
    if (reader.position < reader.windowStart || offset >= reader.windowLength) {
        if (!FillReaderWindow(reader)) return -1;
        ++reader.position;
        return reader.window[0];
    }
    ++reader.position;
    return reader.window[offset];
}

}  // namespace ebook
