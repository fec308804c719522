#include <cstring>

#include "JpegDecoderState.h"

namespace ebook::jpeg {

bool JpegDecoder::DecodeBlock(int scanIndex, std::int16_t* coefficients) {
    std::int32_t dc;
    if (!DecodeDc(scanIndex, dc)) return false;
    if (coefficients) {
        std::memset(coefficients, 0, 64 * sizeof *coefficients);
        coefficients[0] = static_cast<std::int16_t>(dc);
    }
    const HuffmanTable& ac = acTables[scanComponents[scanIndex]->acTable];
    for (int k = 1; k < 64; ++k) {
        int fastRun;
        std::int32_t fastValue;
        if (bits.FastAc(ac, fastRun, fastValue)) {
            k += fastRun;
            if (k > 63) return false;
            if (coefficients) coefficients[kZigzag[k]] = static_cast<std::int16_t>(fastValue);
            continue;
        }
        const int symbol = bits.Decode(ac);
        if (symbol < 0) return false;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run != 15) break;
            k += 15;
            continue;
        }
        k += run;
        if (k > 63) return false;
        const std::int32_t value = bits.ReceiveExtend(size);
        if (value == 0) return false;
        if (coefficients) coefficients[kZigzag[k]] = static_cast<std::int16_t>(value);
    }
    return true;
}

bool JpegDecoder::DecodeSequential() {
    std::int16_t coefficients[64];
    const FrameComponent& kept = components[keptIndex];
    // A bad MCU or restart ends the image there; what was decoded stays.
    ForEachBlock([&](int i, std::uint32_t bx, std::uint32_t by) {
        const bool isKept = IsKept(scanComponents[i]);
        if (!DecodeBlock(i, isKept ? coefficients : nullptr)) return false;
        if (isKept) PutBlock(coefficients, kept, bx, by);
        return true;
    });
    return true;
}

}  // namespace ebook::jpeg
