/*
 * Holds the state a scan carries from block to block: StartScan resets it, ProcessRestart resets
 * it again at each restart interval, and DecodeDc turns coded differences into running DC values.
 */
#include <cstring>

#include "JpegDecoderState.h"

namespace ebook::jpeg {

namespace {

// Clearing the flags is enough, since the next read from a phase overwrites its stored result.
template <typename Known>
void Forget(Known (&known)[3][8]) {
    for (auto& component : known)
        for (auto& phase : component) phase.Forget();
}

}  // namespace

void JpegDecoder::StartScan() {
    std::memset(predictions, 0, sizeof predictions);
    eobRun = 0;
    restartsLeft = restartInterval;
    bits.Start(reader);
    Forget(repeatedDc);
    Forget(repeatedAc);
}

bool JpegDecoder::ProcessRestart() {
    if (restartInterval == 0) return true;
    // Checked before the MCU: with an interval of 2, the third call restarts, so none is sought
    // after the scan's last MCU.
    if (restartsLeft == 0) {
        if (!bits.Restart()) return false;
        Forget(repeatedDc);
        Forget(repeatedAc);
        std::memset(predictions, 0, sizeof predictions);
        eobRun = 0;
        restartsLeft = restartInterval;
    }
    --restartsLeft;
    return true;
}

bool JpegDecoder::DecodeDc(int scanIndex, std::int32_t& value) {
    const HuffmanTable& table = dcTables[scanComponents[scanIndex]->dcTable];
    std::int32_t difference;
    if (bits.Repeating()) {
        // Past the end of the data only the prediction changes from block
        // to block.
        RepeatedDc& known = repeatedDc[scanIndex][bits.Phase()];
        if (!ReadOncePerPhase(bits, known, [&] { return bits.DcDifference(table, known.difference); })) return false;
        difference = known.difference;
    } else if (!bits.DcDifference(table, difference)) {
        return false;
    }
    // Predictions go by place in the scan, not the frame; differences 5 and -3 give 5, then 2.
    value = predictions[scanIndex] = WrapAdd(predictions[scanIndex], difference);
    return true;
}

}  // namespace ebook::jpeg
