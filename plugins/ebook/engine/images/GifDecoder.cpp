/*
 * Decodes the first image of a GIF: colour tables and extensions are read up to its descriptor,
 * then the LZW decoder pulls codes from GifCodeReader and hands palette indexes to PixelPlacer,
 * which chooses the row and column. The decoder checks the placer after each code and stops once
 * the image is full or the store has failed. Broken or missing code data ends decoding without an
 * error, so the caller checks the store separately.
 */
#include "GifDecoder.h"

#include "ByteReader.h"
#include "PaletteImage.h"

namespace ebook {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;

bool ReadColourTable(ByteReader& reader, GrayPalette& palette) {
    std::uint8_t raw[256 * 3];
    if (!ReadBlock(reader, palette.count * 3, raw)) return false;
    for (std::uint32_t i = 0; i < palette.count; ++i)
        palette.gray[i] = GrayOf(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]);
    return true;
}

// Without any colour table the indexes run from black to white.
void SetGrayRamp(GrayPalette& palette) {
    // Callers give at least 2 entries, so the divisor is never zero; 4 entries become 0, 85, 170
    // and 255.
    for (std::uint32_t i = 0; i < palette.count; ++i)
        palette.gray[i] = static_cast<std::uint8_t>(i * 255 / (palette.count - 1));
}

// Skips an extension's sub-blocks, keeping a graphic control extension's
// transparent index. False when the stream ends inside.
bool ReadExtension(ByteReader& reader, int& transparent) {
    const int label = ReadByte(reader);
    if (label < 0) return false;
    for (;;) {
        const int size = ReadByte(reader);
        if (size < 0) return false;
        if (size == 0) return true;
        if (label == 0xF9 && size == 4) {
            std::uint8_t control[4];
            for (auto& byte : control) {
                const int value = ReadByte(reader);
                if (value < 0) return false;
                byte = static_cast<std::uint8_t>(value);
            }
            // The flag's lowest bit says whether the index in the last byte counts; without it an
            // earlier index stays.
            if (control[0] & 1) transparent = control[3];
        } else {
            for (int i = 0; i < size; ++i)
                if (ReadByte(reader) < 0) return false;
        }
    }
}

// Where decoded pixels go: rows left to right, interlaced images in four
// passes. Pixels beyond the image or after the last pass are dropped.
class PixelPlacer {
public:
    PixelPlacer(PixelStore& store, const GrayPalette& palette, bool interlaced)
        : store_(store), palette_(palette), interlaced_(interlaced) {}

    // True once no further pixel can be placed, or the store failed.
    bool Done() const { return done_ || store_.failed; }

    void Put(std::uint32_t index) {
        if (done_) return;
        PutPalettePixel(store_, palette_, column_, row_, index);
        if (++column_ < store_.width) return;
        column_ = 0;
        if (!interlaced_) {
            if (++row_ >= store_.height) done_ = true;
            return;
        }
        static const std::uint32_t kStart[4] = {0, 4, 2, 1};
        static const std::uint32_t kStep[4] = {8, 8, 4, 2};
        row_ += kStep[pass_];
        // A loop, since a short image can lack a pass's first row. With 10 rows the order is 0, 8,
        // then 4, then 2, 6, then 1, 3, 5, 7, 9. A one-row image runs through all the passes at
        // once and is done.
        while (row_ >= store_.height) {
            if (++pass_ == 4) {
                done_ = true;
                return;
            }
            row_ = kStart[pass_];
        }
    }

private:
    PixelStore& store_;
    const GrayPalette& palette_;
    bool interlaced_;
    bool done_ = false;
    int pass_ = 0;
    std::uint32_t column_ = 0;
    std::uint32_t row_ = 0;
};

// Codes least significant bit first, across the data sub-blocks.
class GifCodeReader {
public:
    explicit GifCodeReader(ByteReader& reader) : reader_(reader) {}

    // -1 when the data ends.
    int Read(int width) {
        // Bits left over in `current_` serve the next call, so codes may straddle bytes and
        // sub-blocks. Byte 0x8C at width 3 gives 4, then 1, and its top two bits begin the third
        // code.
        int code = 0;
        for (int bit = 0; bit < width; ++bit) {
            if (bitsLeft_ == 0) {
                if (blockLeft_ == 0) {
                    const int size = ReadByte(reader_);
                    // A sub-block of size zero is the terminator, treated like the end of the
                    // stream.
                    if (size <= 0) return -1;
                    blockLeft_ = size;
                }
                const int byte = ReadByte(reader_);
                if (byte < 0) return -1;
                --blockLeft_;
                current_ = byte;
                bitsLeft_ = 8;
            }
            code |= (current_ & 1) << bit;
            current_ >>= 1;
            --bitsLeft_;
        }
        return code;
    }

private:
    ByteReader& reader_;
    int blockLeft_ = 0;
    int bitsLeft_ = 0;
    int current_ = 0;
};

// Every way the data can stop keeps what was decoded; only a bad minimum
// code size fails. Decoding ends once the image is full.
bool DecodeGifLzw(ByteReader& reader, PixelPlacer& placer) {
    const int minimum = ReadByte(reader);
    if (minimum < 2 || minimum > 8) return false;
    const int clear = 1 << minimum;
    const int end = clear + 1;
    // Codes below `clear` stand for themselves, and the two after them are control codes. With a
    // minimum of 2, clear is 4, end is 5, the first table entry is 6 and codes start 3 bits wide.
    int freeCode = clear + 2;
    int width = minimum + 1;
    int limit = 1 << width;
    int previous = -1;
    std::uint16_t prefix[kMaxCodes];
    std::uint8_t suffix[kMaxCodes];
    std::uint8_t stack[kMaxCodes];
    std::uint8_t previousFirst = 0;
    GifCodeReader codes(reader);
    for (;;) {
        const int code = codes.Read(width);
        if (code < 0 || code == end) return true;
        // The tables need no wiping: codes above freeCode are refused, and freeCode itself is
        // handled without reading its entry.
        if (code == clear) {
            freeCode = clear + 2;
            width = minimum + 1;
            limit = 1 << width;
            previous = -1;
            continue;
        }
        int depth = 0;
        int walk = code;
        // The code names the entry about to be made: the previous string plus its own first index.
        // Code 1 followed by 6, when 6 is next, puts 1 and then 1, 1. Straight after a clear there
        // is no previous string to extend.
        if (code == freeCode) {
            if (previous < 0) return true;
            stack[depth++] = previousFirst;
            walk = previous;
        } else if (code > freeCode) {
            return true;
        }
        // Follows the entries from last index to first, so the stack turns them round. Each prefix
        // is older than its entry, so the walk ends at a plain index.
        while (walk > end) {
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        stack[depth++] = static_cast<std::uint8_t>(walk);
        const std::uint8_t first = static_cast<std::uint8_t>(walk);
        while (depth > 0) placer.Put(stack[--depth]);
        // Pixels past the image's last would be dropped; reading on would
        // only cost time.
        if (placer.Done()) return true;
        // The first code after a clear adds no entry, having nothing before it. A full table stays
        // in use unchanged until the next clear.
        if (freeCode < kMaxCodes && previous >= 0) {
            prefix[freeCode] = static_cast<std::uint16_t>(previous);
            suffix[freeCode] = first;
            // Storing entry 7 makes freeCode 8, so the next code is read with 4 bits. At 12 bits
            // the width stays put.
            if (++freeCode == limit && width < kMaxCodeWidth) {
                ++width;
                limit <<= 1;
            }
        }
        previous = code;
        previousFirst = first;
    }
}

}  // namespace

int DecodeGif(ImageIoContext& context, HostFile* stream, PixelStore& store) {
    ByteReader reader;
    std::uint8_t header[13];
    if (!OpenByteReader(reader, context, stream, 0, kToStreamEnd) || !ReadBlock(reader, sizeof header, header) ||
        header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
        return 0;
    GrayPalette palette;
    // From 2 to 256 entries: the low three bits hold the exponent less one.
    palette.count = 1u << ((header[10] & 7) + 1);
    if (header[10] & 0x80) {
        if (!ReadColourTable(reader, palette)) return 0;
    } else {
        SetGrayRamp(palette);
    }
    int transparent = -1;
    std::uint8_t descriptor[9];
    for (;;) {
        const int block = ReadByte(reader);
        if (block == 0x21) {
            if (!ReadExtension(reader, transparent)) return 0;
        } else if (block == 0x2C) {
            if (!ReadBlock(reader, sizeof descriptor, descriptor)) return 0;
            break;
        } else {
            return 0;
        }
    }
    // A local table replaces the global one or the gray ramp for this image.
    if (descriptor[8] & 0x80) {
        palette.count = 1u << ((descriptor[8] & 7) + 1);
        if (!ReadColourTable(reader, palette)) return 0;
    }
    // Transparent pixels come out white. This must follow the local table, which would overwrite
    // the entry.
    if (transparent >= 0 && static_cast<std::uint32_t>(transparent) < palette.count) palette.gray[transparent] = 255;
    ByteReader data;
    // Position 0 of this reader is the byte after the descriptor and any local table, where the
    // minimum code size stands.
    if (!OpenByteReader(data, context, stream, reader.base + GetReaderPosition(reader), kToStreamEnd)) return 0;
    const std::uint32_t width = descriptor[4] | (descriptor[5] << 8);
    const std::uint32_t height = descriptor[6] | (descriptor[7] << 8);
    if (!CreatePixelStore(context, store, width, height)) return 0;
    StoreGuard guard(store);
    store.biLevel = 1;
    PixelPlacer placer(store, palette, (descriptor[8] & 0x40) != 0);
    if (!DecodeGifLzw(data, placer) || store.failed) return 0;
    guard.Release();
    return 1;
}

}  // namespace ebook
