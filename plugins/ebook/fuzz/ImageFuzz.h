#pragma once
// One image decoder on fuzz input, then the preparation and the bitmap
// record of whatever it decoded, in memory or through the temporary file
// (the first input byte chooses). The image decodes into the size its
// preparation keeps, as the engine decodes it, so a huge claimed size costs
// what the book keeps, not what the file claims.
#include "FuzzHost.h"
#include "HostCalls.h"
#include "ImagePreparation.h"

namespace ebook::fuzz {

using Decoder = int (*)(ImageIoContext&, HostFile*, PixelStore&);

inline void DecodeAndPrepare(const std::uint8_t* data, std::size_t size, Decoder decode) {
    if (size < 1 || size > kMaxInput) return;
    test::TestHost host;
    LimitHost(host);
    if (data[0] & 1) host.allocationLimit = sizeof(PageCache);
    host.PutFile("mem:in", test::Bytes(data + 1, data + size));
    const HostIoTable& t = host.table();
    ScopedFile in(t, t.open(t.userData, "mem:in", kOpenRead));
    ScopedFile pages(t, t.temporaryFile(t.userData));
    ScopedFile out(t, t.temporaryFile(t.userData));
    OptionBlock options;
    options.scaleImages = (data[0] >> 1) & 1;
    options.dither = (data[0] >> 2) & 1;
    options.improveContrast = (data[0] >> 3) & 1;
    ImageIoContext context{&t, pages.get(), 0};
    context.preparation = &options;
    PixelStore store;
    if (!decode(context, in.get(), store)) return;
    StoreGuard guard(store);
    if (PrepareImage(options, store)) WriteBitmapRecord(t, store, out.get(), 0);
}

}  // namespace ebook::fuzz
