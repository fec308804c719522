#pragma once
// What a source file holds, decided from its content.
#include "ContentConverters.h"
#include "HostIo.h"

namespace ebook {

bool IsDocDatabase(const HostIoTable& host, HostFile* file);
bool IsToGoDatabase(const HostIoTable& host, HostFile* file);

// Archives, PDF files, compound documents and other binary data, which no
// conversion can make a book of. Images are never counted among them.
bool IsUnsupportedBinary(const HostIoTable& host, HostFile* file);

int SniffImageType(const HostIoTable& host, HostFile* file);

// A path ending in ".txt" is text; otherwise a '<' followed by a '>' among
// the first 4096 bytes that are not white space makes HTML.
bool LooksLikeHtml(const HostIoTable& host, const char* path, HostFile* file);

}  // namespace ebook
