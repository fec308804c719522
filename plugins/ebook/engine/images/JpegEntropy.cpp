#include <cstring>

#include "JpegDecoderState.h"

namespace ebook::jpeg {

void JpegDecoder::StartScan() {
    std::memset(predictions, 0, sizeof predictions);
    eobRun = 0;
    restartsLeft = restartInterval;
    bits.Start(reader);
}

bool JpegDecoder::ProcessRestart() {
    if (restartInterval == 0) return true;
    if (restartsLeft == 0) {
        if (!bits.Restart()) return false;
        std::memset(predictions, 0, sizeof predictions);
        eobRun = 0;
        restartsLeft = restartInterval;
    }
    --restartsLeft;
    return true;
}

bool JpegDecoder::DecodeDc(int scanIndex, std::int32_t& value) {
    const int size = bits.Decode(dcTables[scanComponents[scanIndex]->dcTable]);
    if (size < 0) return false;
    std::int32_t difference = 0;
    if (size != 0) {
        difference = bits.ReceiveExtend(size);
        if (difference == 0) return false;
    }
    value = predictions[scanIndex] = WrapAdd(predictions[scanIndex], difference);
    return true;
}

}  // namespace ebook::jpeg
