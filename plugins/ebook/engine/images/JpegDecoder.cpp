#include "JpegDecoder.h"

#include <cstring>

#include "ByteReader.h"
#include "InverseDct.h"
#include "JpegHuffman.h"

namespace ebook {
namespace {

constexpr std::uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int kMaxWalk = 255;

// Values from the file are shifted and summed with wrap-around, never with
// signed overflow.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int16_t ShiftedCoefficient(std::int32_t value, int shift) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) << shift));
}

struct FrameComponent {
    std::int32_t id = 0;
    std::int32_t h = 1;
    std::int32_t v = 1;
    std::int32_t quantization = 0;
    std::int32_t dcTable = 0;
    std::int32_t acTable = 0;
    // Derived: the component's own sample and block extents.
    std::uint32_t sampleWidth = 0;
    std::uint32_t sampleHeight = 0;
    std::uint32_t blocksWide = 0;
    std::uint32_t blocksHigh = 0;
};

// Entropy-coded bits, buffered a few bytes ahead. A marker stops the
// buffering: bits run out there and the read fails, as a byte-at-a-time
// reader would fail on reaching it. At the end of the stream the last byte
// is repeated, so a truncated file decodes to the end.
class EntropyReader {
public:
    void Start(ByteReader& reader) {
        reader_ = &reader;
        buffer_ = 0;
        bits_ = 0;
        markerPending_ = false;
        appended_ = 0;
        startPosition_ = GetReaderPosition(reader);
    }

    int Bit() {
        if (bits_ == 0 && !Fill()) return -1;
        --bits_;
        return static_cast<int>((buffer_ >> bits_) & 1);
    }

    // n <= 15 bits, or -1.
    std::int32_t Bits(int n) {
        if (n > 15) return -1;
        if (n == 0) return 0;
        if (bits_ < n) Fill();
        if (bits_ < n) return -1;
        bits_ -= n;
        return static_cast<std::int32_t>((buffer_ >> bits_) & ((1u << n) - 1));
    }

    // The symbol, or -1.
    int Decode(const HuffmanTable& table) {
        if (bits_ < kFastBits) Fill();
        if (bits_ >= kFastBits) {
            const std::uint16_t entry = table.fast[(buffer_ >> (bits_ - kFastBits)) & ((1u << kFastBits) - 1)];
            if (entry != 0) {
                bits_ -= entry >> 8;
                return entry & 0xFF;
            }
        }
        std::uint32_t node = 0;
        for (int walked = 0; walked < kMaxWalk; ++walked) {
            const int bit = Bit();
            if (bit < 0) return -1;
            const std::uint32_t child = bit ? table.right[node] : table.left[node];
            if (child >= kHuffmanLeaf) return static_cast<int>(child - kHuffmanLeaf);
            node = child;  // an empty child (0) is the root again
        }
        return -1;
    }

    // A run/size symbol and its value in one lookup, when both lie within
    // the buffered prefix; false sends the caller the long way.
    bool FastAc(const HuffmanTable& table, int& run, std::int32_t& value) {
        if (bits_ < kFastBits) Fill();
        if (bits_ < kFastBits) return false;
        const std::int32_t entry = table.fastAc[(buffer_ >> (bits_ - kFastBits)) & ((1u << kFastBits) - 1)];
        if (entry == 0) return false;
        bits_ -= entry & 0xFF;
        run = (entry >> 8) & 0xFF;
        value = entry >> 16;
        return true;
    }

    // T.81's EXTEND of s bits; never 0, so 0 is a failed read.
    std::int32_t ReceiveExtend(int s) {
        const std::int32_t value = Bits(s);
        if (value < 0) return 0;
        return value < (1 << (s - 1)) ? value - (1 << s) + 1 : value;
    }

    // The restart marker that must come now: the bits left of the current
    // byte are dropped; buffered data bytes or anything but RST0-7 fail.
    bool Restart() {
        bits_ -= bits_ % 8;
        if (bits_ != 0) return false;
        int marker;
        if (markerPending_) {
            marker = marker_;
        } else {
            do marker = ReadByte(*reader_);
            while (marker == 0xFF);
        }
        buffer_ = 0;
        markerPending_ = false;
        appended_ = 0;
        startPosition_ = GetReaderPosition(*reader_);
        return marker >= 0xD0 && marker <= 0xD7;
    }

    // Puts the reader just after the last byte the bits came from, where
    // the marker loop between scans starts.
    void Rewind() {
        const std::uint32_t consumed = appended_ - static_cast<std::uint32_t>(bits_ / 8);
        SetReaderPosition(*reader_, consumed == 0 ? startPosition_ : positions_[(consumed - 1) % kRing]);
    }

private:
    static constexpr std::uint32_t kRing = 16;

    bool Fill() {
        while (bits_ <= 56 && !markerPending_) {
            int byte = ReadByte(*reader_);
            if (byte == 0xFF) {
                do byte = ReadByte(*reader_);
                while (byte == 0xFF);
                if (byte == 0) {
                    byte = 0xFF;
                } else if (byte > 0) {
                    markerPending_ = true;
                    marker_ = byte;
                    break;
                }
            }
            if (byte < 0)
                byte = last_;
            else
                last_ = static_cast<std::uint8_t>(byte);
            buffer_ = (buffer_ << 8) | static_cast<std::uint8_t>(byte);
            bits_ += 8;
            positions_[appended_++ % kRing] = GetReaderPosition(*reader_);
        }
        return bits_ > 0;
    }

    ByteReader* reader_ = nullptr;
    std::uint64_t buffer_ = 0;
    int bits_ = 0;
    bool markerPending_ = false;
    int marker_ = 0;
    std::uint8_t last_ = 0;
    std::uint32_t appended_ = 0;
    std::uint32_t startPosition_ = 0;
    std::uint32_t positions_[kRing] = {};
};

// The bytes of one marker segment; reading past its end gives -1.
class Segment {
public:
    Segment(ByteReader& reader, std::uint32_t length) : reader_(reader), left_(length) {}
    int Byte() {
        if (left_ == 0) return -1;
        --left_;
        return ReadByte(reader_);
    }
    std::int32_t U16() {
        const int high = Byte();
        const int low = high < 0 ? -1 : Byte();
        return low < 0 ? -1 : (high << 8) | low;
    }
    std::uint32_t left() const { return left_; }

private:
    ByteReader& reader_;
    std::uint32_t left_;
};

enum class MarkerStop { kFailed, kScan, kEndOfImage };

struct JpegDecoder {
    ImageIoContext& context;
    ByteReader reader;
    bool frameSeen = false;
    bool progressive = false;
    std::int32_t componentCount = 0;
    std::int32_t hMax = 1;
    std::int32_t vMax = 1;
    FrameComponent components[3];
    std::int32_t keptIndex = -1;  // frame component whose samples are the image
    FrameComponent* scanComponents[3] = {};
    std::int32_t scanCount = 0;
    HuffmanTable dcTables[4];
    HuffmanTable acTables[4];
    std::uint16_t quantization[4][64] = {};
    bool quantizationDefined[4] = {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t restartInterval = 0;
    std::uint32_t restartsLeft = 0;
    std::int32_t predictions[3] = {};
    std::int32_t eobRun = 0;
    std::int32_t ss = 0, se = 0, ah = 0, al = 0;
    EntropyReader bits;
    PixelStore* output = nullptr;
    PixelStore planes[3];

    explicit JpegDecoder(ImageIoContext& c) : context(c) {}
    ~JpegDecoder() {
        for (auto& plane : planes) FreePixelStore(plane);
    }

    // --- markers --------------------------------------------------------

    bool ParseFrameHeader(Segment& s, bool isProgressive) {
        // A second frame would resize components under planes already made.
        if (frameSeen || s.left() <= 5 || s.Byte() != 8) return false;
        const std::int32_t lines = s.U16();
        const std::int32_t samples = s.U16();
        const int count = s.Byte();
        if (lines < 0 || samples < 0 || count < 1 || count > 3 || s.left() != 3u * count) return false;
        for (int i = 0; i < count; ++i) {
            FrameComponent& c = components[i];
            c.id = s.Byte();
            const int factors = s.Byte();
            c.quantization = s.Byte();
            c.h = factors >> 4;
            c.v = factors & 15;
            if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantization > 3) return false;
        }
        height = static_cast<std::uint32_t>(lines);
        width = static_cast<std::uint32_t>(samples);
        componentCount = count;
        progressive = isProgressive;
        frameSeen = true;
        return true;
    }

    bool ParseQuantizationTables(Segment& s) {
        while (s.left() > 0) {
            const int pq = s.Byte();
            const int number = pq & 15;
            const bool wide = (pq >> 4) != 0;
            if (number > 3 || s.left() < (wide ? 128u : 64u)) return false;
            for (int i = 0; i < 64; ++i)
                quantization[number][kZigzag[i]] = static_cast<std::uint16_t>(wide ? s.U16() : s.Byte());
            quantizationDefined[number] = true;
        }
        return true;
    }

    bool ParseHuffmanTables(Segment& s) {
        while (s.left() > 16) {
            const int classAndNumber = s.Byte();
            if ((classAndNumber & 0xEC) != 0 || s.left() < 16) return false;
            HuffmanTable& table = (classAndNumber & 16) ? acTables[classAndNumber & 3] : dcTables[classAndNumber & 3];
            std::uint32_t total = 0;
            for (auto& count : table.counts) total += count = static_cast<std::uint8_t>(s.Byte());
            if (total > 256 || total > s.left()) return false;
            for (std::uint32_t i = 0; i < total; ++i) table.symbols[i] = static_cast<std::uint8_t>(s.Byte());
            table.defined = 0;
            if (!BuildHuffmanTree(table)) return false;
            table.defined = 1;
        }
        return s.left() == 0;
    }

    bool ParseRestartInterval(Segment& s) {
        if (s.left() != 2) return false;
        restartInterval = static_cast<std::uint32_t>(s.U16());
        return true;
    }

    bool ParseArithmeticConditioning(Segment& s) {
        while (s.left() >= 2) {
            const int classAndNumber = s.Byte();
            const int value = s.Byte();
            if (classAndNumber > 31) return false;
            if (classAndNumber < 16 && (value >> 4) < (value & 15)) return false;
        }
        return s.left() == 0;
    }

    bool TableDefined(const HuffmanTable* tables, int number) const {
        return number <= 3 && tables[number].defined;
    }

    bool ParseScanHeader(Segment& s) {
        if (!frameSeen || s.left() <= 3) return false;
        const int count = s.Byte();
        if (count < 1 || count > 3 || s.left() != 3u + 2u * count) return false;
        for (int i = 0; i < count; ++i) {
            const int id = s.Byte();
            const int tables = s.Byte();
            FrameComponent* found = nullptr;
            for (int j = 0; j < componentCount && !found; ++j)
                if (components[j].id == id) found = &components[j];
            if (!found) return false;
            found->dcTable = tables >> 4;
            found->acTable = tables & 15;
            scanComponents[i] = found;
        }
        scanCount = count;
        ss = s.Byte();
        se = s.Byte();
        const int approximation = s.Byte();
        ah = approximation >> 4;
        al = approximation & 15;
        // The tables every block of this scan will need.
        for (int i = 0; i < count; ++i) {
            const FrameComponent& c = *scanComponents[i];
            const bool needsDc = !progressive || (ss == 0 && ah == 0);
            const bool needsAc = !progressive || ss != 0;
            if (needsDc && !TableDefined(dcTables, c.dcTable)) return false;
            if (needsAc && !TableDefined(acTables, c.acTable)) return false;
        }
        return true;
    }

    // Header and between-scan marker loop: ends at a scan or at the end of
    // the image.
    MarkerStop ReadMarkers() {
        for (;;) {
            int byte;
            do byte = ReadByte(reader);
            while (byte >= 0 && byte != 0xFF);
            do byte = ReadByte(reader);
            while (byte == 0xFF);
            if (byte < 0) return MarkerStop::kFailed;
            if (byte == 0xD9) return MarkerStop::kEndOfImage;
            const std::uint32_t start = GetReaderPosition(reader);
            const int high = ReadByte(reader);
            const int low = high < 0 ? -1 : ReadByte(reader);
            if (low < 0) return MarkerStop::kFailed;
            const std::uint32_t length = static_cast<std::uint32_t>((high << 8) | low);
            if (length < 2) return MarkerStop::kFailed;
            Segment segment(reader, length - 2);
            bool ok = true;
            switch (byte) {
            case 0xC0: case 0xC1: case 0xC9: ok = ParseFrameHeader(segment, false); break;
            case 0xC2: case 0xCA: ok = ParseFrameHeader(segment, true); break;
            case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC8: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
                return MarkerStop::kFailed;
            case 0xC4: ok = ParseHuffmanTables(segment); break;
            case 0xDB: ok = ParseQuantizationTables(segment); break;
            case 0xDD: ok = ParseRestartInterval(segment); break;
            case 0xCC: ok = ParseArithmeticConditioning(segment); break;
            case 0xDA:
                if (!ParseScanHeader(segment)) return MarkerStop::kFailed;
                SetReaderPosition(reader, start + length);
                return MarkerStop::kScan;
            default: break;
            }
            if (!ok) return MarkerStop::kFailed;
            SetReaderPosition(reader, start + length);
        }
    }

    bool ReadJfifHeader() {
        std::uint8_t head[20];
        if (!ReadBlock(reader, sizeof head, head)) return false;
        static const std::uint8_t kStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
        if (std::memcmp(head, kStart, 4) != 0 || std::memcmp(head + 6, "JFIF", 5) != 0) return false;
        const std::uint32_t length = (head[4] << 8) | head[5];
        if (length < 16 + 3u * head[18] * head[19]) return false;
        SetReaderPosition(reader, 4 + length);
        return true;
    }

    // --- geometry -------------------------------------------------------

    void ComputeGeometry() {
        hMax = vMax = 1;
        for (int i = 0; i < componentCount; ++i) {
            hMax = components[i].h > hMax ? components[i].h : hMax;
            vMax = components[i].v > vMax ? components[i].v : vMax;
        }
        for (int i = 0; i < componentCount; ++i) {
            FrameComponent& c = components[i];
            c.sampleWidth = static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) * c.h + hMax - 1) / hMax);
            c.sampleHeight = static_cast<std::uint32_t>((static_cast<std::uint64_t>(height) * c.v + vMax - 1) / vMax);
            c.blocksWide = (c.sampleWidth + 7) / 8;
            c.blocksHigh = (c.sampleHeight + 7) / 8;
        }
    }

    bool IsKept(const FrameComponent* c) const { return c == &components[keptIndex]; }

    void StartScan() {
        std::memset(predictions, 0, sizeof predictions);
        eobRun = 0;
        restartsLeft = restartInterval;
        bits.Start(reader);
    }

    // Called before each MCU (or AC block).
    bool ProcessRestart() {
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

    // Walks the scan's MCUs in T.81's layout: one block per MCU in raster
    // order over the component's own block grid when the scan holds one
    // component, otherwise H x V blocks of each component per MCU.
    template <typename BlockFn>
    bool ForEachBlock(BlockFn&& block) {
        if (scanCount == 1) {
            const FrameComponent& c = *scanComponents[0];
            for (std::uint32_t by = 0; by < c.blocksHigh; ++by)
                for (std::uint32_t bx = 0; bx < c.blocksWide; ++bx)
                    if (!ProcessRestart() || !block(0, bx, by)) return false;
            return true;
        }
        const std::uint32_t across = (width + 8 * hMax - 1) / (8 * hMax);
        const std::uint32_t down = (height + 8 * vMax - 1) / (8 * vMax);
        for (std::uint32_t my = 0; my < down; ++my) {
            for (std::uint32_t mx = 0; mx < across; ++mx) {
                if (!ProcessRestart()) return false;
                for (int i = 0; i < scanCount; ++i) {
                    const FrameComponent& c = *scanComponents[i];
                    for (int v = 0; v < c.v; ++v)
                        for (int h = 0; h < c.h; ++h)
                            if (!block(i, mx * c.h + h, my * c.v + v)) return false;
                }
            }
        }
        return true;
    }

    // --- blocks ---------------------------------------------------------

    bool DecodeDc(int scanIndex, std::int32_t& value) {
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

    bool DecodeBlock(int scanIndex, std::int16_t* coefficients) {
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

    void PutBlock(const std::int16_t* coefficients, const FrameComponent& c, std::uint32_t bx, std::uint32_t by) {
        std::uint8_t samples[64];
        InverseDct(coefficients, quantization[c.quantization], samples, 8);
        const std::uint32_t x0 = 8 * bx, y0 = 8 * by;
        const std::uint32_t right = c.sampleWidth < width ? c.sampleWidth : width;
        const std::uint32_t bottom = c.sampleHeight < height ? c.sampleHeight : height;
        if (x0 >= right || y0 >= bottom) return;
        const std::uint32_t columns = right - x0 < 8 ? right - x0 : 8;
        const std::uint32_t rows = bottom - y0 < 8 ? bottom - y0 : 8;
        for (std::uint32_t y = 0; y < rows; ++y) {
            if (output->pixels) {
                std::memcpy(static_cast<std::uint8_t*>(output->pixels) + (y0 + y) * width + x0, samples + 8 * y,
                            columns);
            } else {
                for (std::uint32_t x = 0; x < columns; ++x) SetPixelAt(*output, width, x0 + x, y0 + y, samples[8 * y + x]);
            }
        }
    }

    bool DecodeSequential() {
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

    // --- progressive ----------------------------------------------------

    std::int32_t Coefficient(PixelStore& plane, std::uint32_t bx, std::uint32_t by, int k) {
        return GetPixel(plane, static_cast<std::int32_t>(8 * bx + k % 8), static_cast<std::int32_t>(8 * by + k / 8));
    }
    void SetCoefficient(PixelStore& plane, std::uint32_t bx, std::uint32_t by, int k, std::int32_t value) {
        SetPixel(plane, static_cast<std::int32_t>(8 * bx + k % 8), static_cast<std::int32_t>(8 * by + k / 8), value);
    }
    PixelStore& PlaneOf(int scanIndex) { return planes[scanComponents[scanIndex] - components]; }

    bool DecodeDcFirst(int i, std::uint32_t bx, std::uint32_t by) {
        std::int32_t dc;
        if (!DecodeDc(i, dc)) return false;
        if (IsKept(scanComponents[i])) SetCoefficient(PlaneOf(i), bx, by, 0, ShiftedCoefficient(dc, al));
        return true;
    }

    bool DecodeDcRefine(int i, std::uint32_t bx, std::uint32_t by) {
        const int bit = bits.Bit();
        if (bit < 0) return false;
        if (bit && IsKept(scanComponents[i])) {
            PixelStore& plane = PlaneOf(i);
            SetCoefficient(plane, bx, by, 0, Coefficient(plane, bx, by, 0) | (1 << al));
        }
        return true;
    }

    // Reads an EOB run of 2^r plus r further bits.
    bool ReadEobRun(int run) {
        const std::int32_t extra = bits.Bits(run);
        if (extra < 0) return false;
        eobRun = (1 << run) + extra;
        return true;
    }

    bool DecodeAcFirst(std::uint32_t bx, std::uint32_t by) {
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
    bool Refine(PixelStore& plane, std::uint32_t bx, std::uint32_t by, int position, std::int32_t coefficient) {
        const int bit = bits.Bit();
        if (bit < 0) return false;
        const std::int32_t p1 = 1 << al;
        if (bit && (coefficient & p1) == 0)
            SetCoefficient(plane, bx, by, position, coefficient >= 0 ? coefficient + p1 : coefficient - p1);
        return true;
    }

    bool DecodeAcRefine(std::uint32_t bx, std::uint32_t by) {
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

    bool ScanChecksPass() const {
        if (ss != 0) {
            if (se < ss || se > 63 || scanCount != 1) return false;
        } else if (se != 0) {
            return false;
        }
        return ah == 0 || (ah == al + 1 && al <= 13);
    }

    bool DecodeScan() {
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

    bool DecodeProgressive() {
        const std::uint32_t planeWidth = (width + 7) & ~7u;
        const std::uint32_t planeHeight = (height + 7) & ~7u;
        for (int i = 0; i < componentCount; ++i)
            if (!CreateWidePixelStore(context, planes[i], planeWidth, planeHeight)) return false;
        for (;;) {
            if (!ScanChecksPass() || !DecodeScan()) return false;
            bits.Rewind();
            if (ReadMarkers() != MarkerStop::kScan) break;
        }
        const FrameComponent& kept = components[keptIndex];
        if (!quantizationDefined[kept.quantization]) return false;
        PixelStore& plane = planes[keptIndex];
        std::int16_t coefficients[64];
        for (std::uint32_t by = 0; by < (height + 7) / 8; ++by) {
            for (std::uint32_t bx = 0; bx < (width + 7) / 8; ++bx) {
                for (int k = 0; k < 64; ++k) coefficients[k] = static_cast<std::int16_t>(Coefficient(plane, bx, by, k));
                PutBlock(coefficients, kept, bx, by);
            }
        }
        for (const auto& p : planes)
            if (p.failed) return false;
        return true;
    }
};

int KeptComponent(const JpegDecoder& d) {
    if (d.progressive) {
        for (int i = 0; i < d.componentCount; ++i)
            if (d.components[i].id == 1) return i;
        return 0;
    }
    for (int i = 0; i < d.scanCount; ++i)
        if (d.scanComponents[i]->id == 1) return static_cast<int>(d.scanComponents[i] - d.components);
    return static_cast<int>(d.scanComponents[0] - d.components);
}

}  // namespace

int DecodeJpeg(ImageIoContext& context, HostFile* stream, PixelStore& store) {
    store = PixelStore{};
    JpegDecoder decoder(context);
    if (!OpenByteReader(decoder.reader, context, stream, 0, kToStreamEnd) || !decoder.ReadJfifHeader()) return 0;
    if (decoder.ReadMarkers() != MarkerStop::kScan) return 0;
    decoder.ComputeGeometry();
    decoder.keptIndex = KeptComponent(decoder);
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
