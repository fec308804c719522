#include <cstring>

#include "JpegDecoder.h"
#include "JpegDecoderState.h"

namespace ebook::jpeg {

bool JpegDecoder::DecodeBlock(int scanIndex, std::int16_t* coefficients) {
    std::int32_t dc;
    if (!DecodeDc(scanIndex, dc)) return false;
    if (coefficients) {
        std::memset(coefficients, 0, 64 * sizeof *coefficients);
        coefficients[0] = static_cast<std::int16_t>(dc);
    }
    const HuffmanTable& table = acTables[scanComponents[scanIndex]->acTable];
    if (bits.Repeating()) {
        RepeatedAc& known = repeatedAc[scanIndex][bits.Phase()];
        const bool decoded = ReadOncePerPhase(bits, known, [&] {
            std::memset(known.coefficients, 0, sizeof known.coefficients);
            return bits.AcTerms<true>(table, known.coefficients);
        });
        if (decoded && coefficients) std::memcpy(coefficients + 1, known.coefficients + 1, 63 * sizeof *coefficients);
        return decoded;
    }
    return coefficients ? bits.AcTerms<true>(table, coefficients) : bits.AcTerms<false>(table, nullptr);
}

bool JpegDecoder::DecodeSequential() {
    std::int16_t coefficients[64];
    const FrameComponent& kept = components[keptIndex];
    // A row sink takes each row of MCUs before the next one starts.
    const std::uint32_t bandBlocks = scanCount == 1 ? 1 : static_cast<std::uint32_t>(kept.v);
    bool sinkStopped = false;
    // A bad MCU or restart ends the image there; what was decoded stays.
    const bool whole = ForEachBlock([&](int i, std::uint32_t bx, std::uint32_t by) {
        const bool isKept = IsKept(scanComponents[i]);
        if (!DecodeBlock(i, isKept ? coefficients : nullptr)) return false;
        if (!isKept) return true;
        if (band.sink && !MoveBandTo(8 * bandBlocks * (by / bandBlocks))) {
            sinkStopped = true;
            return false;
        }
        PutBlock(coefficients, kept, bx, by);
        return true;
    });
    if (sinkStopped) return false;
    if (!band.sink) return true;
    // Below the band the data ended in, every row is zero.
    return MoveBandTo(whole || !band.sink->StartsOutZero() ? height : band.top + band.rows);
}

}  // namespace ebook::jpeg
