#pragma once
// JFIF files, Huffman-coded, 8-bit, sequential or progressive, decoded into
// a new 8-bit gray store holding one component's samples one to one (the
// luminance of any ordinary file): no colour conversion, no upsampling.
#include "HostIo.h"
#include "PixelStore.h"

namespace ebook {

int DecodeJpeg(ImageIoContext& context, HostFile* stream, PixelStore& store);

}  // namespace ebook
