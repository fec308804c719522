/*
 * Decodes a single scan while its bits are read, holding one block of coefficients at a time.
 * DecodeSequential drives the loop: DecodeBlock reads a block's DC and then its AC terms, and
 * PutBlock takes the result if the component is kept. Once the stream has ended and its last byte
 * repeats, DecodeBlock leaves a cache entry in lastRepeated, which RepeatedSamples uses to skip
 * inverse transforms.
 */
#include <array>
#include <cstring>

#include "JpegDecoder.h"
#include "InverseDct.h"
#include "JpegDecoderState.h"

namespace ebook::jpeg {

bool JpegDecoder::DecodeBlock(int scanIndex, std::int16_t* coefficients) {
    lastRepeated = nullptr;
    std::int32_t dc;
    if (!DecodeDc(scanIndex, dc)) return false;
    if (coefficients) {
        std::memset(coefficients, 0, 64 * sizeof *coefficients);
        coefficients[0] = static_cast<std::int16_t>(dc);
    }
    const HuffmanTable& table = acTables[scanComponents[scanIndex]->acTable];
    if (bits.Repeating()) {
        // The phase is taken after the DC read, so it marks where the AC terms start.
        RepeatedAc& known = repeatedAc[scanIndex][bits.Phase()];
        const bool decoded = ReadOncePerPhase(bits, known, [&] {
            std::memset(known.coefficients, 0, sizeof known.coefficients);
            return bits.AcTerms<true>(table, known.coefficients);
        });
        if (decoded && coefficients) std::memcpy(coefficients + 1, known.coefficients + 1, 63 * sizeof *coefficients);
        lastRepeated = &known;
        return decoded;
    }
    return coefficients ? bits.AcTerms<true>(table, coefficients) : bits.AcTerms<false>(table, nullptr);
}

const std::uint8_t* JpegDecoder::RepeatedSamples(RepeatedAc& known, const std::int16_t* coefficients,
                                                 const FrameComponent& c) {
    static constexpr std::uint8_t kDark[64] = {};
    static constexpr auto kBright = [] {
        std::array<std::uint8_t, 64> bright{};
        bright.fill(255);
        return bright;
    }();
    const std::uint16_t* table = quantization[c.quantization];
    // The entry fixes the AC terms, so the samples vary with this DC alone. They are taken to rise
    // with it: if -3000 gave all zeros, -3200 returns kDark without a transform.
    const std::int64_t dc = std::int64_t{coefficients[0]} * table[0];
    if (known.haveSamples && dc == known.samplesDc) return known.samples;
    if (known.haveDark && dc <= known.darkDc) return kDark;
    if (known.haveBright && dc >= known.brightDc) return kBright.data();
    InverseDct(coefficients, table, known.samples, 8);
    known.haveSamples = true;
    known.samplesDc = dc;
    // darkDc only moves up and brightDc only down, so the shortcuts cover more values.
    if (std::memcmp(known.samples, kDark, 64) == 0 && (!known.haveDark || dc > known.darkDc)) {
        known.haveDark = true;
        known.darkDc = dc;
    }
    if (std::memcmp(known.samples, kBright.data(), 64) == 0 && (!known.haveBright || dc < known.brightDc)) {
        known.haveBright = true;
        known.brightDc = dc;
    }
    return known.samples;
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
        // Blocks of other components must still be read, as their bits lie between the kept ones.
        if (!DecodeBlock(i, isKept ? coefficients : nullptr)) return false;
        if (!isKept) return true;
        // Rounds by down to its band: with bandBlocks 2, by = 5 gives row 32.
        if (band.sink && !MoveBandTo(8 * bandBlocks * (by / bandBlocks))) {
            sinkStopped = true;
            return false;
        }
        PutBlock(coefficients, kept, bx, by, lastRepeated ? RepeatedSamples(*lastRepeated, coefficients, kept) : nullptr);
        return true;
    });
    // A stopped sink is a failure; a bad block is not.
    if (sinkStopped) return false;
    if (!band.sink) return true;
    // Below the band the data ended in, every row is zero.
    return MoveBandTo(whole || !band.sink->StartsOutZero() ? height : band.top + band.rows);
}

}  // namespace ebook::jpeg
