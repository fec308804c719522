#pragma once
// What a source file holds, decided from its content.
#include <cstddef>
#include <cstdint>

#include "HostIo.h"
#include "ImageType.h"

namespace ebook {

bool IsDocDatabase(const HostIoTable& host, HostFile* file);
bool IsToGoDatabase(const HostIoTable& host, HostFile* file);

// Archives, PDF files, compound documents and other binary data, which no
// conversion can make a book of. Images are never counted among them.
bool IsUnsupportedBinary(const HostIoTable& host, HostFile* file);
// The same from the file's first `length` bytes, already read.
bool IsUnsupportedBinaryHead(const std::uint8_t* head, std::size_t length);

// Whether the path's last extension, cut to three letters, is "txt" in any
// case: such a file is never taken for HTML.
bool HasTextExtension(const char* path);

}  // namespace ebook
