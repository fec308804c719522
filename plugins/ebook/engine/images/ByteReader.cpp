/*
 * Serves single bytes from a window that is refilled when the position leaves it, and whole blocks
 * straight from the stream. Both share one position, counted from the reader's base.
 */
#include "ByteReader.h"

#include "HostCalls.h"

namespace ebook {

int OpenByteReader(ByteReader& reader, const ImageIoContext& context, HostFile* stream, std::uint32_t base,
                   std::uint32_t length) {
    reader.owner = &context;
    reader.stream = stream;
    reader.base = base;
    reader.position = 0;
    reader.windowStart = 0;
    reader.windowLength = 0;
    if (length == kToStreamEnd) {
        const std::int32_t end = SeekToEnd(*context.host, stream);
        if (end < 0 || static_cast<std::uint32_t>(end) < base) return 0;
        length = static_cast<std::uint32_t>(end) - base;
    }
    reader.length = length;
    return 1;
}

int FillReaderWindow(ByteReader& reader) {
    const HostIoTable& host = *reader.owner->host;
    // Needs position below length, which ReadByte checks first; otherwise the subtraction would
    // wrap.
    const std::uint32_t left = reader.length - reader.position;
    const std::uint32_t count = left < kReaderWindow ? left : kReaderWindow;
    reader.windowStart = reader.position;
    // Stays empty until the read succeeds, so a failed read cannot leave old bytes to be served as
    // new ones.
    reader.windowLength = 0;
    const std::int64_t at = static_cast<std::int64_t>(reader.base) + reader.position;
    if (!ReadAt(host, reader.stream, at, reader.window, count)) return 0;
    reader.windowLength = count;
    return 1;
}

std::uint32_t ReadBlock(ByteReader& reader, std::uint32_t count, void* buffer) {
    const HostIoTable& host = *reader.owner->host;
    const std::int64_t at = static_cast<std::int64_t>(reader.base) + reader.position;
    if (count > INT32_MAX || !ReadAt(host, reader.stream, at, buffer, count)) return 0;
    // The window is left alone; ReadByte compares it with the new position and refills if needed.
    reader.position += count;
    return count;
}

}  // namespace ebook
