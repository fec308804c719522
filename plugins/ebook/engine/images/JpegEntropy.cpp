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
    std::int32_t difference;
    if (!bits.DcDifference(dcTables[scanComponents[scanIndex]->dcTable], difference)) return false;
    value = predictions[scanIndex] = WrapAdd(predictions[scanIndex], difference);
    return true;
}

}  // namespace ebook::jpeg
