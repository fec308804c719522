#include "ImageType.h"

#include <cstring>

#include "HostCalls.h"

namespace ebook {

int SniffImageType(const HostIoTable& host, HostFile* file) {
    std::uint8_t head[16];
    if (host.seek(host.userData, file, 0, kSeekStart) != 0 || !ReadExact(host, file, head, sizeof head))
        return kImageNone;
    if (head[0] == 'B' && head[1] == 'M') return kImageBmp;
    if (head[0] == 'G' && head[1] == 'I' && head[2] == 'F') return kImageGif;
    static const std::uint8_t kJfifStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
    if (std::memcmp(head, kJfifStart, 4) == 0 && std::memcmp(head + 6, "JFIF", 5) == 0) return kImageJfif;
    return kImageNone;
}

}  // namespace ebook
