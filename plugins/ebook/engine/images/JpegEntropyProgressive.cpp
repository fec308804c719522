#include <cstring>

#include "JpegDecoderState.h"

namespace ebook::jpeg {

bool JpegDecoder::DecodeDcFirst(int i, std::uint32_t bx, std::uint32_t by) {
    std::int32_t dc;
    if (!DecodeDc(i, dc)) return false;
    if (IsKept(scanComponents[i])) SetCoefficient(PlaneOf(i), bx, by, 0, ShiftedCoefficient(dc, al));
    return true;
}

bool JpegDecoder::DecodeDcRefine(int i, std::uint32_t bx, std::uint32_t by) {
    const int bit = bits.Bit();
    if (bit < 0) return false;
    if (bit && IsKept(scanComponents[i])) {
        PixelStore& plane = PlaneOf(i);
        SetCoefficient(plane, bx, by, 0, Coefficient(plane, bx, by, 0) | (1 << al));
    }
    return true;
}

// Reads an EOB run of 2^r plus r further bits.
bool JpegDecoder::ReadEobRun(int run) {
    const std::int32_t extra = bits.Bits(run);
    if (extra < 0) return false;
    eobRun = (1 << run) + extra;
    return true;
}

bool JpegDecoder::DecodeAcFirst(std::uint32_t bx, std::uint32_t by) {
    if (eobRun > 0) {
        --eobRun;
        return true;
    }
    PixelStore& plane = PlaneOf(0);
    const HuffmanTable& ac = acTables[scanComponents[0]->acTable];
    for (int k = ss; k <= se; ++k) {
        const int symbol = bits.Decode(ac);
        if (symbol < 0) return false;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run == 15) {
                k += 15;
                continue;
            }
            if (!ReadEobRun(run)) return false;
            --eobRun;
            break;
        }
        k += run;
        if (k > 63) return false;
        const std::int32_t value = bits.ReceiveExtend(size);
        if (value == 0) return false;
        SetCoefficient(plane, bx, by, kZigzag[k], ShiftedCoefficient(value, al));
    }
    return true;
}

// A correction bit for a coefficient already nonzero.
bool JpegDecoder::Refine(PixelStore& plane, std::uint32_t bx, std::uint32_t by, int position, std::int32_t coefficient) {
    const int bit = bits.Bit();
    if (bit < 0) return false;
    const std::int32_t p1 = 1 << al;
    if (bit && (coefficient & p1) == 0)
        SetCoefficient(plane, bx, by, position, coefficient >= 0 ? coefficient + p1 : coefficient - p1);
    return true;
}

bool JpegDecoder::DecodeAcRefine(std::uint32_t bx, std::uint32_t by) {
    PixelStore& plane = PlaneOf(0);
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
            do {
                const int position = kZigzag[k];
                const std::int32_t coefficient = Coefficient(plane, bx, by, position);
                if (coefficient != 0) {
                    if (!Refine(plane, bx, by, position, coefficient)) return false;
                } else if (--run < 0) {
                    break;
                }
                ++k;
            } while (k <= se);
            if (value != 0) {
                if (k > 63) return false;
                SetCoefficient(plane, bx, by, kZigzag[k], value);
            }
        }
    }
    if (eobRun > 0) {
        for (; k <= se; ++k) {
            const int position = kZigzag[k];
            const std::int32_t coefficient = Coefficient(plane, bx, by, position);
            if (coefficient != 0 && !Refine(plane, bx, by, position, coefficient)) return false;
        }
        --eobRun;
    }
    return true;
}

bool JpegDecoder::ScanChecksPass() const {
    if (ss != 0) {
        if (se < ss || se > 63 || scanCount != 1) return false;
    } else if (se != 0) {
        return false;
    }
    return ah == 0 || (ah == al + 1 && al <= 13);
}

bool JpegDecoder::DecodeScan() {
    StartScan();
    if (ss == 0) {
        return ForEachBlock([&](int i, std::uint32_t bx, std::uint32_t by) {
            return ah == 0 ? DecodeDcFirst(i, bx, by) : DecodeDcRefine(i, bx, by);
        });
    }
    return ForEachBlock([&](int, std::uint32_t bx, std::uint32_t by) {
        return ah == 0 ? DecodeAcFirst(bx, by) : DecodeAcRefine(bx, by);
    });
}

bool JpegDecoder::DecodeProgressive() {
    const std::uint32_t planeWidth = (width + 7) & ~7u;
    const std::uint32_t planeHeight = (height + 7) & ~7u;
    for (int i = 0; i < componentCount; ++i)
        if (!CreateWidePixelStore(context, planes[i], planeWidth, planeHeight)) return false;
    for (;;) {
        if (!ScanChecksPass() || !DecodeScan()) return false;
        bits.Rewind();
        if (ReadMarkers() != MarkerStop::kScan) break;
    }
    if (!quantizationDefined[components[keptIndex].quantization]) return false;
    PutPlane();
    for (const auto& p : planes)
        if (p.failed) return false;
    return true;
}

}  // namespace ebook::jpeg
