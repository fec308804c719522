#pragma once
// Which image decoder a file needs, told from its first bytes.
#include <cstddef>
#include <cstdint>

#include "HostIo.h"

namespace ebook {

enum ImageType : int { kImageNone = 0, kImageBmp = 1, kImageGif = 2, kImageJfif = 3 };

// Reads from the file's start; kImageNone also when the read fails.
int SniffImageType(const HostIoTable& host, HostFile* file);
// The same from the file's first `length` bytes, already read.
int ImageTypeOf(const std::uint8_t* head, std::size_t length);

}  // namespace ebook
