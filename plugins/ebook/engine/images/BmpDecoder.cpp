/*
 * Reads the headers and palette with one reader, turning the palette to gray, then lets a second
 * reader, based at the pixel data, feed one of two decoders that put pixels into the store. Both
 * decoders just stop where the data runs out and keep the pixels already put, so a cut-off file
 * still gives an image. Once decoding has begun, only a failed store makes the whole decode fail.
 */
#include "BmpDecoder.h"

#include "ByteReader.h"
#include "PaletteImage.h"

namespace ebook {
namespace {

constexpr std::uint32_t kBmpHeaderSize = 54;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

std::uint32_t U16LE(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is made unsigned before its shift, as 128 or more shifted by 24 does not fit in an
// int.
std::uint32_t U32LE(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct BmpImage {
    PixelStore& store;
    const GrayPalette& palette;
    ByteReader& pixels;
    std::uint32_t bits;
};

// Stored rows are padded to four bytes and run bottom-up; a read failing
// inside a row only ends that row.
void DecodeUncompressed(BmpImage& image) {
    PixelStore& store = image.store;
    const std::uint64_t width = store.width;
    const std::uint64_t pixelBytes = image.bits == 1   ? (width + 7) / 8
                                     : image.bits == 4 ? (width + 1) / 2
                                     : image.bits == 8 ? width
                                                       : 3 * width;
    // Rounds up to a multiple of four: 5 pixels of 24 bits fill 15 bytes and take 16, while 9
    // pixels of 1 bit fill 2 and take 4.
    const std::uint64_t rowLength = (pixelBytes + 3) & ~std::uint64_t{3};
    for (std::uint32_t row = 0; row < store.height && !store.failed; ++row) {
        // Row 0 is the top row, stored last: with 3 rows of 16 bytes it starts at 32. Seeking for
        // each row also steps over the padding.
        const std::uint64_t start = (store.height - 1 - static_cast<std::uint64_t>(row)) * rowLength;
        // The offset would not fit the reader's 32-bit position. Rows further down have smaller
        // offsets, so the loop goes on to them.
        if (start > UINT32_MAX) continue;
        SetReaderPosition(image.pixels, static_cast<std::uint32_t>(start));
        std::uint32_t column = 0;
        while (column < store.width) {
            const int byte = ReadByte(image.pixels);
            if (byte < 0) break;
            if (image.bits == 24) {
                const int green = ReadByte(image.pixels);
                const int red = green < 0 ? -1 : ReadByte(image.pixels);
                if (red < 0) break;
                PutGray(store, column++, row, GrayOf(red, green, byte));
            } else if (image.bits == 8) {
                PutPalettePixel(store, image.palette, column++, row, byte);
            } else if (image.bits == 4) {
                PutPalettePixel(store, image.palette, column++, row, byte >> 4);
                // At an odd width the low half of the row's last byte is padding.
                if (column < store.width) PutPalettePixel(store, image.palette, column++, row, byte & 15);
            } else {
                for (int bit = 7; bit >= 0 && column < store.width; --bit)
                    PutPalettePixel(store, image.palette, column++, row, (byte >> bit) & 1);
            }
        }
    }
}

// Microsoft's run-length encodings, from the bottom-left corner; running
// out of data ends the image like the end-of-bitmap code.
void DecodeRunLength(BmpImage& image) {
    const bool fourBit = image.bits == 4;
    std::int64_t column = 0;
    std::int64_t row = static_cast<std::int64_t>(image.store.height) - 1;
    // Moves along the row only; a run never wraps, and just the end-of-line and delta codes below
    // change the row.
    auto put = [&](std::uint32_t index) { PutPalettePixel(image.store, image.palette, column++, row, index); };
    while (!image.store.failed) {
        const int count = ReadByte(image.pixels);
        const int value = count < 0 ? -1 : ReadByte(image.pixels);
        if (value < 0) return;
        if (count > 0) {
            // Four-bit runs alternate two colours, high half first: count 5 with value 0x3A puts
            // 3, 10, 3, 10, 3.
            for (int i = 0; i < count; ++i) put(fourBit ? ((i & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            column = 0;
            --row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            // A delta moves right and up; rows are counted from the top here, so up means
            // subtracting.
            const int dx = ReadByte(image.pixels);
            const int dy = dx < 0 ? -1 : ReadByte(image.pixels);
            if (dy < 0) return;
            column += dx;
            row -= dy;
        } else {
            // Values from 3 up announce that many literal pixels. With 4 bits, 5 pixels take 3
            // bytes, and `left` keeps the sixth half-byte from being put.
            const int bytes = fourBit ? (value + 1) / 2 : value;
            int left = value;
            for (int i = 0; i < bytes; ++i) {
                const int byte = ReadByte(image.pixels);
                if (byte < 0) return;
                if (!fourBit) {
                    put(byte);
                } else {
                    put(byte >> 4);
                    if (--left > 0) put(byte & 15);
                    --left;
                }
            }
            // Literal runs are padded to an even number of bytes; without this read the next code
            // would start on the padding.
            if ((bytes & 1) && ReadByte(image.pixels) < 0) return;
        }
    }
}

}  // namespace

int DecodeBmp(ImageIoContext& context, HostFile* stream, PixelStore& store) {
    ByteReader header;
    std::uint8_t h[kBmpHeaderSize];
    if (!OpenByteReader(header, context, stream, 0, kToStreamEnd) || !ReadBlock(header, sizeof h, h) ||
        h[0] != 'B' || h[1] != 'M')
        return 0;
    const std::uint32_t bits = U16LE(h + 28);
    const std::uint32_t compression = U32LE(h + 30);
    GrayPalette palette;
    if (bits == 1 || bits == 4 || bits == 8) {
        palette.count = 1u << bits;
        // Zero means a full palette, and a larger count is ignored, so at most 256 entries reach
        // `raw`.
        const std::uint32_t used = U32LE(h + 46);
        if (used != 0 && used < palette.count) palette.count = used;
        // Longer info headers (V4, V5) keep the palette after themselves.
        const std::uint64_t infoSize = U32LE(h + kFileHeaderSize);
        // The reader stands at 54, right after a 40-byte info header; a 124-byte one moves the
        // palette to 138.
        if (infoSize > kInfoHeaderSize) {
            if (kFileHeaderSize + infoSize > UINT32_MAX) return 0;
            SetReaderPosition(header, static_cast<std::uint32_t>(kFileHeaderSize + infoSize));
        }
        std::uint8_t raw[256 * 4];
        if (!ReadBlock(header, palette.count * 4, raw)) return 0;
        for (std::uint32_t i = 0; i < palette.count; ++i)
            palette.gray[i] = GrayOf(raw[4 * i + 2], raw[4 * i + 1], raw[4 * i]);
    } else if (bits != 24) {
        return 0;
    }
    ByteReader pixels;
    if (!OpenByteReader(pixels, context, stream, U32LE(h + 10), kToStreamEnd)) return 0;
    // A top-down bitmap's negative height is out of range as unsigned.
    if (!CreatePixelStore(context, store, U32LE(h + 18), U32LE(h + 22))) return 0;
    StoreGuard guard(store);
    store.biLevel = 1;
    BmpImage image{store, palette, pixels, bits};
    if (bits == 24 && compression != 0) return 0;
    if ((bits == 8 && compression == 1) || (bits == 4 && compression == 2))
        DecodeRunLength(image);
    else
        DecodeUncompressed(image);
    if (store.failed) return 0;
    guard.Release();
    return 1;
}

}  // namespace ebook
