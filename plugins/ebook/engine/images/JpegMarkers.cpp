/*
 * Reads the marker segments that describe the image and its scans into the decoder's state.
 * ReadMarkers finds each marker, hands its parser a Segment limited to the declared length, and
 * returns when a scan's entropy-coded data is next, the image ends or something fails. The frame
 * header must come before a scan header, which looks up its components, and the tables a scan uses
 * must be defined by then. ComputeGeometry works from the sizes and sampling factors that the
 * frame header stored.
 */
#include <cstring>

#include "JpegDecoderState.h"

namespace ebook::jpeg {

// The bytes of one marker segment; reading past its end gives -1.
class Segment {
public:
    Segment(ByteReader& reader, std::uint32_t length) : reader_(reader), left_(length) {}
    int Byte() {
        if (left_ == 0) return -1;
        --left_;
        return ReadByte(reader_);
    }
    // Gives -1 if either byte is missing, which no valid value can equal.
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

namespace {

// Table numbers come from four bits and can reach 15, so the range is checked before the array is
// indexed.
bool TableDefined(const HuffmanTable* tables, int number) { return number <= 3 && tables[number].defined; }

}  // namespace

bool JpegDecoder::ParseFrameHeader(Segment& s, bool isProgressive) {
    // A second frame would resize components under planes already made.
    if (frameSeen || s.left() <= 5 || s.Byte() != 8) return false;
    const std::int32_t lines = s.U16();
    const std::int32_t samples = s.U16();
    const int count = s.Byte();
    // Exactly three bytes per component must remain, so three components need nine.
    if (lines < 0 || samples < 0 || count < 1 || count > 3 || s.left() != 3u * count) return false;
    for (int i = 0; i < count; ++i) {
        FrameComponent& c = components[i];
        c.id = s.Byte();
        const int factors = s.Byte();
        c.quantization = s.Byte();
        c.h = factors >> 4;
        c.v = factors & 15;
        // The factors become divisors and block counts later, so zero is refused here.
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantization > 3) return false;
    }
    height = static_cast<std::uint32_t>(lines);
    width = static_cast<std::uint32_t>(samples);
    componentCount = count;
    progressive = isProgressive;
    frameSeen = true;
    return true;
}

bool JpegDecoder::ParseQuantizationTables(Segment& s) {
    while (s.left() > 0) {
        const int pq = s.Byte();
        const int number = pq & 15;
        const bool wide = (pq >> 4) != 0;
        // A table takes 64 bytes, or 128 with 16-bit entries. Checking first keeps a short segment
        // from leaving a table half filled.
        if (number > 3 || s.left() < (wide ? 128u : 64u)) return false;
        // Entries arrive in zigzag order and are stored in natural order, to line up with the
        // coefficients: the third one goes to index 8.
        for (int i = 0; i < 64; ++i)
            quantization[number][kZigzag[i]] = static_cast<std::uint16_t>(wide ? s.U16() : s.Byte());
        quantizationDefined[number] = true;
    }
    return true;
}

bool JpegDecoder::ParseHuffmanTables(Segment& s) {
    // A table needs 17 bytes before its symbols. A shorter remainder ends the loop and fails the
    // final check unless it is empty.
    while (s.left() > 16) {
        const int classAndNumber = s.Byte();
        // The mask lets through just the class bit and table numbers 0 to 3: 0x11 selects
        // acTables[1].
        if ((classAndNumber & 0xEC) != 0 || s.left() < 16) return false;
        HuffmanTable& table = (classAndNumber & 16) ? acTables[classAndNumber & 3] : dcTables[classAndNumber & 3];
        std::uint32_t total = 0;
        for (auto& count : table.counts) total += count = static_cast<std::uint8_t>(s.Byte());
        // The first limit protects the symbols array, the second the segment's end.
        if (total > 256 || total > s.left()) return false;
        for (std::uint32_t i = 0; i < total; ++i) table.symbols[i] = static_cast<std::uint8_t>(s.Byte());
        // Cleared during the rebuild, so that a failed build doesn't leave the table marked as
        // defined.
        table.defined = 0;
        if (!BuildHuffmanTree(table)) return false;
        table.defined = 1;
    }
    return s.left() == 0;
}

bool JpegDecoder::ParseRestartInterval(Segment& s) {
    if (s.left() != 2) return false;
    restartInterval = static_cast<std::uint32_t>(s.U16());
    return true;
}

// Checks the values without storing them. For numbers below 16 the low half may not exceed the
// high half: 0x10 passes and 0x01 fails.
bool JpegDecoder::ParseArithmeticConditioning(Segment& s) {
    while (s.left() >= 2) {
        const int classAndNumber = s.Byte();
        const int value = s.Byte();
        if (classAndNumber > 31) return false;
        if (classAndNumber < 16 && (value >> 4) < (value & 15)) return false;
    }
    return s.left() == 0;
}

bool JpegDecoder::ParseScanHeader(Segment& s) {
    if (!frameSeen || s.left() <= 3) return false;
    const int count = s.Byte();
    if (count < 1 || count > 3 || s.left() != 3u + 2u * count) return false;
    for (int i = 0; i < count; ++i) {
        const int id = s.Byte();
        const int tables = s.Byte();
        FrameComponent* found = nullptr;
        // The first component with a matching id is taken.
        for (int j = 0; j < componentCount && !found; ++j)
            if (components[j].id == id) found = &components[j];
        if (!found) return false;
        // The table numbers belong to this scan and replace those of an earlier one.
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
        // A DC refinement reads plain bits and needs no table, while progressive AC scans need
        // theirs in first and refinement scans alike.
        const bool needsDc = !progressive || (ss == 0 && ah == 0);
        const bool needsAc = !progressive || ss != 0;
        if (needsDc && !TableDefined(dcTables, c.dcTable)) return false;
        if (needsAc && !TableDefined(acTables, c.acTable)) return false;
    }
    return true;
}

MarkerStop JpegDecoder::ReadMarkers() {
    for (;;) {
        int byte;
        // Skips whatever precedes the next 0xFF, such as data left over after a scan. The second
        // loop then passes fill bytes to reach the marker code.
        do byte = ReadByte(reader);
        while (byte >= 0 && byte != 0xFF);
        do byte = ReadByte(reader);
        while (byte == 0xFF);
        if (byte < 0) return MarkerStop::kFailed;
        // Tested before the length is read, because this marker has none.
        if (byte == 0xD9) return MarkerStop::kEndOfImage;
        const std::uint32_t start = GetReaderPosition(reader);
        const int high = ReadByte(reader);
        const int low = high < 0 ? -1 : ReadByte(reader);
        if (low < 0) return MarkerStop::kFailed;
        const std::uint32_t length = static_cast<std::uint32_t>((high << 8) | low);
        if (length < 2) return MarkerStop::kFailed;
        // The length counts its own two bytes. With start 100 and length 17, the parser gets 15
        // bytes and the reader goes on at 117, however many of them were read.
        Segment segment(reader, length - 2);
        bool ok = true;
        switch (byte) {
        case 0xC0: case 0xC1: case 0xC9: ok = ParseFrameHeader(segment, false); break;
        case 0xC2: case 0xCA: ok = ParseFrameHeader(segment, true); break;
        // Frame types that this decoder does not handle.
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
        // Other segments, such as comments and application data, are skipped by their length.
        default: break;
        }
        if (!ok) return MarkerStop::kFailed;
        SetReaderPosition(reader, start + length);
    }
}

bool JpegDecoder::ReadJfifHeader() {
    std::uint8_t head[20];
    if (!ReadBlock(reader, sizeof head, head)) return false;
    static const std::uint8_t kStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
    // Comparing five bytes includes the zero that ends the identifier.
    if (std::memcmp(head, kStart, 4) != 0 || std::memcmp(head + 6, "JFIF", 5) != 0) return false;
    const std::uint32_t length = (head[4] << 8) | head[5];
    // The last two bytes of head are the thumbnail's width and height; its pixels take three bytes
    // each and must fit in the segment.
    if (length < 16 + 3u * head[18] * head[19]) return false;
    // The length field lies at offset 4 and counts itself, so a length of 16 leads to offset 20.
    SetReaderPosition(reader, 4 + length);
    return true;
}

// The sample and block extents of each component, from the sampling factors.
void JpegDecoder::ComputeGeometry() {
    hMax = vMax = 1;
    for (int i = 0; i < componentCount; ++i) {
        hMax = components[i].h > hMax ? components[i].h : hMax;
        vMax = components[i].v > vMax ? components[i].v : vMax;
    }
    for (int i = 0; i < componentCount; ++i) {
        FrameComponent& c = components[i];
        // Both divisions round up, so partial samples and blocks count as whole. Width 101 with h
        // = 1 and hMax = 2 gives 51 samples and 7 blocks.
        c.sampleWidth = static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) * c.h + hMax - 1) / hMax);
        c.sampleHeight = static_cast<std::uint32_t>((static_cast<std::uint64_t>(height) * c.v + vMax - 1) / vMax);
        c.blocksWide = (c.sampleWidth + 7) / 8;
        c.blocksHigh = (c.sampleHeight + 7) / 8;
    }
}

}  // namespace ebook::jpeg
