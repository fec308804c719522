#include "JpegDecoder.h"

#include <cstring>

#include "AreaSums.h"
#include "JpegDecoderState.h"

namespace ebook {
namespace {

// Reads up to the first scan and works out the frame's geometry.
bool StartImage(jpeg::JpegDecoder& decoder, ImageIoContext& context, HostFile* stream) {
    if (!OpenByteReader(decoder.reader, context, stream, 0, kToStreamEnd) || !decoder.ReadJfifHeader()) return false;
    if (decoder.ReadMarkers() != jpeg::MarkerStop::kScan) return false;
    decoder.ComputeGeometry();
    decoder.keptIndex = jpeg::KeptComponent(decoder);
    return true;
}

// The scans into the store, or through the decoder's band when it has one.
bool DecodeScans(jpeg::JpegDecoder& decoder, PixelStore& store) {
    store.biLevel = 0;
    decoder.output = &store;
    if (decoder.progressive) {
        if (!decoder.DecodeProgressive()) return false;
    } else {
        if (!decoder.quantizationDefined[decoder.components[decoder.keptIndex].quantization]) return false;
        decoder.StartScan();
        if (!decoder.DecodeSequential()) return false;
    }
    return !store.failed && !decoder.context.cancelled;
}

// Rows into a store: copied when it lies in memory, else into the kept
// size's area sums, or pixel by pixel through the temporary file.
class StoreRows : public GrayRowSink {
public:
    explicit StoreRows(PixelStore& store) : store_(store) {}
    bool Begin(std::uint32_t, std::uint32_t) override { return true; }
    bool Rows(const std::uint8_t* samples, std::uint32_t count, std::uint32_t stride) override {
        const std::uint32_t width = store_.width;
        for (std::uint32_t y = 0; y < count && !store_.failed; ++y, ++row_) {
            const std::uint8_t* source = samples + static_cast<std::size_t>(y) * stride;
            if (store_.pixels) {
                std::memcpy(static_cast<std::uint8_t*>(store_.pixels) + static_cast<std::size_t>(row_) * width,
                            source, width);
                continue;
            }
            if (store_.keptWidth) {
                AddRowsToAreaSums(store_, row_, source, 1, stride);
                continue;
            }
            for (std::uint32_t x = 0; x < width; ++x) SetPixelAt(store_, width, x, row_, source[x]);
        }
        return !store_.failed;
    }
    bool StartsOutZero() const override { return true; }

private:
    PixelStore& store_;
    std::uint32_t row_ = 0;
};

// A whole store's rows, through one row's copy when the store lies in the
// temporary file.
bool HandOutRows(ImageIoContext& context, PixelStore& store, GrayRowSink& sink) {
    if (store.pixels) return sink.Rows(static_cast<const std::uint8_t*>(store.pixels), store.height, store.width);
    const HostIoTable& host = *context.host;
    auto* row = static_cast<std::uint8_t*>(host.allocate(host.userData, store.width ? store.width : 1));
    if (!row) return false;
    bool handedOut = true;
    for (std::uint32_t y = 0; handedOut && y < store.height; ++y) {
        for (std::uint32_t x = 0; x < store.width; ++x)
            row[x] = static_cast<std::uint8_t>(GetPixelAt(store, y * store.width + x));
        handedOut = !store.failed && sink.Rows(row, 1, store.width);
    }
    host.free(host.userData, row);
    return handedOut;
}

}  // namespace

int DecodeJpeg(ImageIoContext& context, HostFile* stream, PixelStore& store) {
    store = PixelStore{};
    jpeg::JpegDecoder decoder(context);
    if (!StartImage(decoder, context, stream)) return 0;
    if (!CreatePixelStore(context, store, decoder.width, decoder.height)) return 0;
    StoreGuard guard(store);
    // A sequential image goes through one row of MCUs, as DecodeJpegRows
    // hands it out; a host without memory for that row gets the blocks
    // written straight into the store instead.
    StoreRows rows(store);
    if (!decoder.progressive) decoder.CreateBand(rows);
    if (!DecodeScans(decoder, store)) return 0;
    guard.Release();
    return 1;
}

int DecodeJpegRows(ImageIoContext& context, HostFile* stream, GrayRowSink& sink) {
    jpeg::JpegDecoder decoder(context);
    if (!StartImage(decoder, context, stream)) return 0;
    PixelStore store;
    if (decoder.progressive) {
        // Every scan adds to every block, so the image is whole only at the end.
        if (!CreateFullPixelStore(context, store, decoder.width, decoder.height)) return 0;
        StoreGuard guard(store);
        return sink.Begin(decoder.width, decoder.height) && DecodeScans(decoder, store) &&
               HandOutRows(context, store, sink);
    }
    // The sizes a store would refuse.
    if (decoder.width > kMaxStoreSide || decoder.height > kMaxStoreSide || !decoder.CreateBand(sink)) return 0;
    return sink.Begin(decoder.width, decoder.height) && DecodeScans(decoder, store);
}

}  // namespace ebook
