#pragma once
// Windows bitmaps of 1, 4, 8 (uncompressed, RLE4, RLE8) and 24 bits per
// pixel, decoded into a new 8-bit gray store.
#include "HostIo.h"
#include "PixelStore.h"

namespace ebook {

int DecodeBmp(ImageIoContext& context, HostFile* stream, PixelStore& store);

}  // namespace ebook
