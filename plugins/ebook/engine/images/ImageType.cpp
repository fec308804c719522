/*
 * Matches the first 16 bytes of a file against the BMP, GIF and JFIF signatures and reports
 * shorter files as kImageNone.
 */
#include "ImageType.h"

#include <cstring>

#include "HostCalls.h"

namespace ebook {

namespace {

constexpr std::size_t kSignatureSize = 16;

}  // namespace

int SniffImageType(const HostIoTable& host, HostFile* file) {
    std::uint8_t head[kSignatureSize];
    if (host.seek(host.userData, file, 0, kSeekStart) != 0 || !ReadExact(host, file, head, sizeof head))
        return kImageNone;
    return ImageTypeOf(head, sizeof head);
}

int ImageTypeOf(const std::uint8_t* head, std::size_t length) {
    if (length < kSignatureSize) return kImageNone;
    if (head[0] == 'B' && head[1] == 'M') return kImageBmp;
    if (head[0] == 'G' && head[1] == 'I' && head[2] == 'F') return kImageGif;
    // Bytes 4 and 5, the segment length, vary and are skipped; the five bytes compared after them
    // include the zero that ends JFIF.
    static const std::uint8_t kJfifStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
    if (std::memcmp(head, kJfifStart, 4) == 0 && std::memcmp(head + 6, "JFIF", 5) == 0) return kImageJfif;
    return kImageNone;
}

}  // namespace ebook
