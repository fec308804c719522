#pragma once
// The first image of a GIF file, decoded into a new 8-bit gray store.
#include "HostIo.h"
#include "PixelStore.h"

namespace ebook {

int DecodeGif(ImageIoContext& context, HostFile* stream, PixelStore& store);

}  // namespace ebook
