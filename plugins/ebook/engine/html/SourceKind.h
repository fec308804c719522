#pragma once
// What a source file holds, decided from its content.
#include "HostIo.h"
#include "ImageType.h"

namespace ebook {

bool IsDocDatabase(const HostIoTable& host, HostFile* file);
bool IsToGoDatabase(const HostIoTable& host, HostFile* file);

// Archives, PDF files, compound documents and other binary data, which no
// conversion can make a book of. Images are never counted among them.
bool IsUnsupportedBinary(const HostIoTable& host, HostFile* file);

// Whether the path's last extension, cut to three letters, is "txt" in any
// case: such a file is never taken for HTML.
bool HasTextExtension(const char* path);

}  // namespace ebook
