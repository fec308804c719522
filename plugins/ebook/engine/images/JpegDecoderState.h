#pragma once
// What the stages of the JPEG decoder share: the frame and scan parameters
// and tables the marker reader fills in, the entropy decoders that read the
// scans, and the output stage that turns the kept component's blocks into
// the gray store. Each stage's functions live in their own file:
//   JpegMarkers.cpp             headers, tables, frame and scan parameters
//   JpegEntropy.cpp             what both entropy decoders share: the MCU
//                               walk's restarts, DC prediction
//   JpegEntropyBaseline.cpp     sequential scans, block by block to output
//   JpegEntropyProgressive.cpp  spectral selection and successive
//                               approximation into the kept values
//   JpegOutput.cpp              inverse transform of the kept component
//                               into the gray store or a row sink
// beside the scan's bit reader (JpegEntropyReader.h) and the values a
// progressive image gathers (JpegCoefficients.h).
#include <cstdint>

#include "ByteReader.h"
#include "JpegCoefficients.h"
#include "JpegEntropyReader.h"
#include "JpegHuffman.h"
#include "NonzeroMasks.h"
#include "PixelStore.h"

namespace ebook {
class GrayRowSink;
}

namespace ebook::jpeg {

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

class Segment;

// A sequential image's samples of one row of MCUs, on their way to a row
// sink: the rows of the image from `top`, zero where no block lands.
struct RowBand {
    GrayRowSink* sink = nullptr;
    std::uint8_t* samples = nullptr;  // host memory, `rows` x `stride`
    std::uint32_t stride = 0;
    std::uint32_t rows = 0;
    std::uint32_t top = 0;
};

enum class MarkerStop { kFailed, kScan, kEndOfImage };

// What a read of a block's terms gave from one phase of a repeated last byte
// (EntropyReader::Repeating), kept for the rest of the scan: every later
// read from that phase gives the same.
struct RepeatedRead {
    bool seen = false;
    bool decoded = false;
    std::uint8_t phaseAfter = 0;
    void Forget() { seen = false; }
};
struct RepeatedDc : RepeatedRead {
    std::int32_t difference = 0;
};
// A kept block's AC terms and, since only its DC changes from block to
// block, what its samples were: the last ones, and the dequantized DC
// values at or below which every sample is 0 and at or above which every
// sample is 255 (each sample only grows with the DC, which adds the same
// to each before rounding).
struct RepeatedAc : RepeatedRead {
    std::int16_t coefficients[64];  // natural order, 0 at the DC
    bool haveSamples = false, haveDark = false, haveBright = false;
    std::int64_t samplesDc = 0, darkDc = 0, brightDc = 0;
    std::uint8_t samples[64];
    void Forget() { seen = haveSamples = haveDark = haveBright = false; }
};

// The read the first time, its result again afterwards, with the bits moved
// on as it moved them.
template <typename Read>
bool ReadOncePerPhase(EntropyReader& bits, RepeatedRead& known, Read&& read) {
    if (!known.seen) {
        known.seen = true;
        known.decoded = read();
        known.phaseAfter = static_cast<std::uint8_t>(bits.Phase());
    } else if (known.decoded) {
        bits.SkipToPhase(known.phaseAfter);
    }
    return known.decoded;
}

// A block read from a scan costs about as much as 64 pixels of other image
// work.
constexpr std::uint32_t kBlockWork = 64;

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
    // By scan component and phase; forgotten when the bits start again.
    RepeatedDc repeatedDc[3][8];
    RepeatedAc repeatedAc[3][8];
    RepeatedAc* lastRepeated = nullptr;  // the entry the last sequential block came from
    PixelStore* output = nullptr;
    RowBand band;  // sequential only, unless the host has no memory for it
    KeptCoefficients kept;   // progressive only
    NonzeroMasks masks[3];  // progressive only, but for the kept component
    std::uint64_t maskMemoryLeft = 0;

    explicit JpegDecoder(ImageIoContext& c) : context(c) {}
    ~JpegDecoder() {
        kept.Free();
        for (auto& m : masks) m.Free();
        if (band.samples) context.host->free(context.host->userData, band.samples);
    }

    // --- markers (JpegMarkers.cpp) ----------------------------------------

    bool ReadJfifHeader();
    // Header and between-scan marker loop: ends at a scan or at the end of
    // the image.
    MarkerStop ReadMarkers();
    bool ParseFrameHeader(Segment& s, bool isProgressive);
    bool ParseQuantizationTables(Segment& s);
    bool ParseHuffmanTables(Segment& s);
    bool ParseRestartInterval(Segment& s);
    bool ParseArithmeticConditioning(Segment& s);
    bool ParseScanHeader(Segment& s);
    void ComputeGeometry();

    // --- entropy decoding, shared (JpegEntropy.cpp) ------------------------

    bool IsKept(const FrameComponent* c) const { return c == &components[keptIndex]; }
    bool StoresFailed() const {
        if (context.cancelled || output->failed || kept.Failed()) return true;
        for (const auto& m : masks)
            if (m.Failed()) return true;
        return false;
    }
    void StartScan();
    // Called before each MCU (or AC block).
    bool ProcessRestart();
    bool DecodeDc(int scanIndex, std::int32_t& value);

    // Walks the scan's MCUs in T.81's layout: one block per MCU in raster
    // order over the component's own block grid when the scan holds one
    // component, otherwise H x V blocks of each component per MCU.
    // A row of MCUs is not started once a store the decode writes has
    // failed (a cancel or a failed write): nothing after it can be used.
    // Each row counts as work done for the image, so that the host is asked
    // whether to go on while scans are read, whatever they store.
    template <typename BlockFn>
    bool ForEachBlock(BlockFn&& block) {
        if (scanCount == 1) {
            const FrameComponent& c = *scanComponents[0];
            for (std::uint32_t by = 0; by < c.blocksHigh; ++by) {
                if (StoresFailed() || !ChargeImageWork(context, kBlockWork * c.blocksWide)) return false;
                for (std::uint32_t bx = 0; bx < c.blocksWide; ++bx)
                    if (!ProcessRestart() || !block(0, bx, by)) return false;
            }
            return true;
        }
        const std::uint32_t across = (width + 8 * hMax - 1) / (8 * hMax);
        const std::uint32_t down = (height + 8 * vMax - 1) / (8 * vMax);
        std::uint32_t blocksPerMcu = 0;
        for (int i = 0; i < scanCount; ++i)
            blocksPerMcu += static_cast<std::uint32_t>(scanComponents[i]->h * scanComponents[i]->v);
        for (std::uint32_t my = 0; my < down; ++my) {
            if (StoresFailed() || !ChargeImageWork(context, kBlockWork * across * blocksPerMcu)) return false;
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

    // --- baseline (JpegEntropyBaseline.cpp) --------------------------------

    bool DecodeBlock(int scanIndex, std::int16_t* coefficients);
    // The samples of a kept block read from a repeated byte's phase, found
    // without a transform where that phase's earlier blocks tell them.
    const std::uint8_t* RepeatedSamples(RepeatedAc& known, const std::int16_t* coefficients, const FrameComponent& c);
    bool DecodeSequential();

    // --- progressive (JpegEntropyProgressive.cpp) --------------------------

    bool DecodeDcFirst(int i, std::uint32_t bx, std::uint32_t by);
    bool DecodeDcRefine(int i, std::uint32_t bx, std::uint32_t by);
    bool ReadEobRun(int run);
    template <typename Block>
    bool DecodeAcFirst(Block& block);
    template <typename Block>
    bool DecodeAcRefine(Block& block);
    template <typename Block, typename Blocks>
    bool DecodeAcScan(Blocks& blocks);
    bool CreateCoefficientStores();
    bool ScanChecksPass() const;
    bool DecodeScan();
    bool DecodeProgressive();

    // --- output (JpegOutput.cpp) -------------------------------------------

    // The block's samples, transformed from its coefficients unless they
    // come `ready` (8 x 8).
    void PutBlock(const std::int16_t* coefficients, const FrameComponent& c, std::uint32_t bx, std::uint32_t by,
                  const std::uint8_t* ready = nullptr);
    // The band for a row sink, one row of the kept component's MCUs high.
    bool CreateBand(GrayRowSink& sink);
    // Hands the band's rows to the sink until the band starts at `top` (or
    // the image ends), clearing it for the rows that follow.
    bool MoveBandTo(std::uint32_t top);
    // A block of the kept component whose AC terms are all zero, into the
    // output's area sums.
    void PutFlatBlock(std::int32_t dc, const FrameComponent& c, std::uint32_t bx, std::uint32_t by);
    // The store of the kept component's values: all 64 a block, or only
    // the low terms where the image is kept at an eighth or less and the
    // whole plane would not fit in memory.
    bool CreateKeptStore();
    // The kept component's coefficient plane, block by block into the output.
    void PutPlane();
};

// The frame component whose samples are the image: the one numbered 1 (the
// luminance of an ordinary file), else the first.
int KeptComponent(const JpegDecoder& d);

}  // namespace ebook::jpeg
