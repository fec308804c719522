/*
 * Recognises source files by fixed marks near their start, and plain text by the path's extension.
 * The database checks compare one header field, while the binary check reads up to 2048 bytes and
 * leaves the decision to IsUnsupportedBinaryHead, which also takes bytes read elsewhere. A failed
 * seek or read answers false.
 */
#include "SourceKind.h"

#include <algorithm>
#include <cstring>

#include "HostCalls.h"
#include "Url.h"
#include "palmdb/PdbHeader.h"

namespace ebook {
namespace {

constexpr std::size_t kSniffSize = 2048;
constexpr std::size_t kZeroTestSize = 256;

// The type is four characters at offset 60 of the header, compared as one big-endian number. A
// file shorter than the header is no database.
bool HasDatabaseType(const HostIoTable& host, HostFile* file, std::uint32_t type) {
    std::uint8_t header[palmdb::kHeaderSize];
    return ReadAt(host, file, 0, header, sizeof header) && palmdb::GetU32BE(header + 60) == type;
}

bool StartsWith(const std::uint8_t* bytes, std::size_t length, const char* prefix, std::size_t prefixLength) {
    return length >= prefixLength && std::memcmp(bytes, prefix, prefixLength) == 0;
}

}  // namespace

// The last extension of the path, at most three letters, in lower case.
bool HasTextExtension(const char* path) {
    char extension[4];
    GetExtension(path, extension, sizeof extension, true);
    return std::strcmp(extension, "txt") == 0;
}

bool IsDocDatabase(const HostIoTable& host, HostFile* file) {
    return HasDatabaseType(host, file, palmdb::FourCC("TEXt"));
}

bool IsToGoDatabase(const HostIoTable& host, HostFile* file) {
    return HasDatabaseType(host, file, palmdb::FourCC("ToGo"));
}

bool IsUnsupportedBinary(const HostIoTable& host, HostFile* file) {
    std::uint8_t head[kSniffSize];
    if (!SeekTo(host, file, 0)) return false;
    std::int32_t got = host.read(host.userData, file, sizeof head, head);
    return got >= 0 && IsUnsupportedBinaryHead(head, static_cast<std::size_t>(got));
}

bool IsUnsupportedBinaryHead(const std::uint8_t* head, std::size_t length) {
    // Images come first because their data may well hold zero bytes, which the last test would
    // take for unsupported binary data.
    if (ImageTypeOf(head, length) != kImageNone) return false;
    length = std::min(length, kSniffSize);
    static const char kCompoundDocument[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (StartsWith(head, length, "PK\x03\x04", 4) || StartsWith(head, length, "%PDF", 4) ||
        StartsWith(head, length, kCompoundDocument, 8))
        return true;
    // A zero among the first 256 bytes marks binary data. Shorter input skips this test, so 200
    // bytes with a zero in them still pass.
    return length >= kZeroTestSize && std::memchr(head, 0, kZeroTestSize) != nullptr;
}

}  // namespace ebook
