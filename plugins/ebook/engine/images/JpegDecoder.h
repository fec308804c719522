#pragma once
// JFIF files, Huffman-coded, 8-bit, sequential or progressive, decoded into
// a new 8-bit gray store holding one component's samples one to one (the
// luminance of any ordinary file): no colour conversion, no upsampling.
#include <cstdint>

#include "HostIo.h"
#include "PixelStore.h"

namespace ebook {

int DecodeJpeg(ImageIoContext& context, HostFile* stream, PixelStore& store);

// Takes the rows of a decoded image in order from the top.
class GrayRowSink {
public:
    virtual ~GrayRowSink() = default;
    // Once, before any row; false stops the decode.
    virtual bool Begin(std::uint32_t width, std::uint32_t height) = 0;
    // The next count rows of width samples, stride bytes apart; false
    // stops the decode.
    virtual bool Rows(const std::uint8_t* samples, std::uint32_t count, std::uint32_t stride) = 0;
    // Whether the sink already holds zeros wherever no row reaches it: the
    // rows below where a file's data ends hold only zeros, and such a sink is
    // spared them, so the work follows the data rather than the claimed size.
    virtual bool StartsOutZero() const { return false; }
};

// The same samples DecodeJpeg would store, whatever the context's
// preparation, handed out as they are finished: a sequential image never
// holds more than one row of MCUs, so a caller that only passes the rows on
// touches no memory the size of the image. DecodeJpeg takes the same rows
// into its store.
int DecodeJpegRows(ImageIoContext& context, HostFile* stream, GrayRowSink& sink);

}  // namespace ebook
