#include "JpegDecoder.h"

#include "JpegDecoderState.h"

namespace ebook {

int DecodeJpeg(ImageIoContext& context, HostFile* stream, PixelStore& store) {
    store = PixelStore{};
    jpeg::JpegDecoder decoder(context);
    if (!OpenByteReader(decoder.reader, context, stream, 0, kToStreamEnd) || !decoder.ReadJfifHeader()) return 0;
    if (decoder.ReadMarkers() != jpeg::MarkerStop::kScan) return 0;
    decoder.ComputeGeometry();
    decoder.keptIndex = jpeg::KeptComponent(decoder);
    if (!CreatePixelStore(context, store, decoder.width, decoder.height)) return 0;
    StoreGuard guard(store);
    store.biLevel = 0;
    decoder.output = &store;
    if (decoder.progressive) {
        if (!decoder.DecodeProgressive()) return 0;
    } else {
        if (!decoder.quantizationDefined[decoder.components[decoder.keptIndex].quantization]) return 0;
        decoder.StartScan();
        decoder.DecodeSequential();
    }
    if (store.failed) return 0;
    guard.Release();
    return 1;
}

}  // namespace ebook
