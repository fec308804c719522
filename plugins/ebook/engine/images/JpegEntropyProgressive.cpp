/*
 * Decodes a progressive image, whose coefficients arrive over several scans and must be stored
 * until the last one. DecodeProgressive creates the stores, then alternates between DecodeScan and
 * ReadMarkers until no further scan follows, and only then puts out the plane. First scans (ah of
 * 0) set values, and later ones add one lower bit. The AC decoders work on a Block type that hides
 * whether values, low terms or just nonzero bits are stored; eobRun carries over from block to
 * block.
 */
#include "JpegDecoderState.h"

namespace ebook::jpeg {

// The host memory that all components' nonzero bits may take together, as
// much as a store may hold before it goes to the temporary file.
constexpr std::uint64_t kMaskMemory = 64u << 20;

bool JpegDecoder::DecodeDcFirst(int i, std::uint32_t bx, std::uint32_t by) {
    std::int32_t dc;
    if (!DecodeDc(i, dc)) return false;
    if (IsKept(scanComponents[i]) && kept.Holds(bx, by)) kept.SetDc(bx, by, ShiftedCoefficient(dc, al));
    return true;
}

bool JpegDecoder::DecodeDcRefine(int i, std::uint32_t bx, std::uint32_t by) {
    const int bit = bits.Bit();
    if (bit < 0) return false;
    // A refinement is one plain bit per block. The OR also suits negative values in two's
    // complement: with al = 1, -8 becomes -6.
    if (bit && IsKept(scanComponents[i]) && kept.Holds(bx, by)) kept.SetDc(bx, by, kept.Dc(bx, by) | (1 << al));
    return true;
}

// Reads an EOB run of 2^r plus r further bits.
bool JpegDecoder::ReadEobRun(int run) {
    const std::int32_t extra = bits.Bits(run);
    if (extra < 0) return false;
    // For example, run 3 with extra bits 101 gives 8 + 5 = 13 blocks, the current one included.
    eobRun = (1 << run) + extra;
    return true;
}

template <typename Block>
bool JpegDecoder::DecodeAcFirst(Block& block) {
    const HuffmanTable& ac = acTables[scanComponents[0]->acTable];
    for (int k = ss; k <= se; ++k) {
        const int symbol = bits.Decode(ac);
        if (symbol < 0) return false;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run == 15) {
                // With the loop's own step this passes 16 zero terms.
                k += 15;
                continue;
            }
            if (!ReadEobRun(run)) return false;
            --eobRun;
            break;
        }
        k += run;
        // Keeps the kZigzag index within its 64 entries.
        if (k > 63) return false;
        const std::int32_t value = bits.ReceiveExtend(size);
        if (value == 0) return false;
        block.Set(kZigzag[k], ShiftedCoefficient(value, al));
    }
    return true;
}

template <typename Block>
bool JpegDecoder::DecodeAcRefine(Block& block) {
    const HuffmanTable& ac = acTables[scanComponents[0]->acTable];
    const std::int32_t p1 = 1 << al;
    int k = ss;
    if (eobRun == 0) {
        for (; k <= se; ++k) {
            const int symbol = bits.Decode(ac);
            if (symbol < 0) return false;
            int run = symbol >> 4;
            std::int32_t value = 0;
            if (symbol & 15) {
                const int sign = bits.Bit();
                if (sign < 0) return false;
                value = sign ? p1 : -p1;
            } else if (run != 15) {
                if (!ReadEobRun(run)) return false;
                break;
            }
            // Walks to the place of the new value. Terms that are already nonzero take a
            // correction bit and don't count towards the run; zero terms do. Run 2 passes two
            // zeros and stops on the third. Run 15 without a value stops on the 16th, which the
            // outer loop then steps over.
            do {
                const int position = kZigzag[k];
                if (block.Nonzero(position)) {
                    const int bit = bits.Bit();
                    if (bit < 0) return false;
                    block.Refine(position, p1, bit);
                } else if (--run < 0) {
                    break;
                }
                ++k;
            } while (k <= se);
            if (value != 0) {
                // If the band ends before the run does, k is se + 1, which can be 64.
                if (k > 63) return false;
                block.Set(kZigzag[k], value);
            }
        }
    }
    // Reached with a run just read or one carried over. The rest of the block gets no new values,
    // but its nonzero terms still have correction bits.
    if (eobRun > 0) {
        for (; k <= se; ++k) {
            const int position = kZigzag[k];
            if (!block.Nonzero(position)) continue;
            const int bit = bits.Bit();
            if (bit < 0) return false;
            block.Refine(position, p1, bit);
        }
        --eobRun;
    }
    return true;
}

// An AC scan holds one component: the kept one's values, or another's
// nonzero bits.
template <typename Block, typename Blocks>
bool JpegDecoder::DecodeAcScan(Blocks& blocks) {
    return ForEachBlock([&](int, std::uint32_t bx, std::uint32_t by) {
        // In a first scan such a block has no bits at all. In a refinement scan it may have
        // correction bits, so it goes on to DecodeAcRefine.
        if (ah == 0 && eobRun > 0) {
            --eobRun;
            return true;
        }
        Block block(blocks, bx, by);
        return ah == 0 ? DecodeAcFirst(block) : DecodeAcRefine(block);
    });
}

bool JpegDecoder::ScanChecksPass() const {
    if (ss != 0) {
        if (se < ss || se > 63 || scanCount != 1) return false;
    } else if (se != 0) {
        return false;
    }
    // A refinement must add exactly the next lower bit, such as ah = 2 with al = 1.
    return ah == 0 || (ah == al + 1 && al <= 13);
}

bool JpegDecoder::DecodeScan() {
    StartScan();
    if (ss == 0) {
        return ForEachBlock([&](int i, std::uint32_t bx, std::uint32_t by) {
            return ah == 0 ? DecodeDcFirst(i, bx, by) : DecodeDcRefine(i, bx, by);
        });
    }
    NonzeroMasks& componentMasks = masks[scanComponents[0] - components];
    if (!IsKept(scanComponents[0])) return DecodeAcScan<MaskBlock>(componentMasks);
    if (!kept.lowTermsOnly) return DecodeAcScan<KeptBlock>(kept);
    if (!kept.CreateLowAcTerms(context)) return false;
    LowTermPlanes planes{componentMasks, kept};
    return DecodeAcScan<LowTermBlock>(planes);
}

bool JpegDecoder::CreateCoefficientStores() {
    if (!CreateKeptStore()) return false;
    maskMemoryLeft = kMaskMemory;
    // Refinement has to know which terms are nonzero. The kept component needs no mask when its
    // store holds more than the low terms. The masks draw on one shared allowance.
    for (int i = 0; i < componentCount; ++i)
        if (i != keptIndex || kept.lowTermsOnly)
            masks[i].Create(context, components[i].blocksWide, components[i].blocksHigh, maskMemoryLeft, bits);
    return true;
}

bool JpegDecoder::DecodeProgressive() {
    if (!CreateCoefficientStores()) return false;
    for (;;) {
        if (!ScanChecksPass() || !DecodeScan()) return false;
        // The bit reader buffers ahead, so the marker search has to start from the last byte
        // really used.
        bits.Rewind();
        if (ReadMarkers() != MarkerStop::kScan) break;
    }
    // Checked after the scans, since a table may still be defined between them.
    if (!quantizationDefined[components[keptIndex].quantization]) return false;
    PutPlane();
    return !StoresFailed();
}

}  // namespace ebook::jpeg
