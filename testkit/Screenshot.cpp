/*
 * Copies a window's rectangle from the screen into 32-bit pixels and writes them as an
 * uncompressed PNG. SaveScreenshot prepares the window and calls SaveWindowPng, which captures the
 * pixels, turns them into scanlines and wraps those in chunks. An empty pixel vector is the sign
 * of a failed capture and becomes a false result, then a test failure.
 */
#include "Screenshot.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

namespace testkit {

namespace {

using Bytes = std::vector<uint8_t>;

void PutBigEndian32(Bytes& out, uint32_t value) {
    // Most significant byte first, as PNG and the zlib checksum need: 0x0102 is written as 00 00
    // 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Passing an earlier result as crc continues that checksum over more data, because the inversion
// on entry undoes the one on return.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only for a set bit.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    // The start is taken after the length field: the CRC covers the type and the data but not the
    // length. An empty chunk such as IEND still has a CRC over its four type bytes.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks: no compressor is
// needed for a picture that is only looked at.
Bytes StoredZlib(const Bytes& data) {
    Bytes out{0x78, 0x01};
    size_t offset = 0;
    // The body runs once even for empty data, since the stream needs a block marked as last.
    do {
        // A stored block holds its length in 16 bits. For 70000 bytes this gives a block of 65535
        // with flag 0, then one of 4465 with flag 1.
        size_t length = std::min<size_t>(65535, data.size() - offset);
        bool last = offset + length == data.size();
        out.push_back(last ? 1 : 0);
        // The length goes low byte first, followed by its complement: 4465 is 0x1171 and is
        // written as 71 11 8E EE.
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + offset, data.begin() + offset + length);
        offset += length;
    } while (offset < data.size());
    // Adler-32 over the uncompressed bytes, which ends a zlib stream. The single byte 97 makes
    // both sums 98 and the result 0x00620062.
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian32(out, (b << 16) | a);
    return out;
}

}  // namespace

ScreenPixels CaptureWindow(HWND window) {
    ScreenPixels image;
    RECT rect{};
    if (!GetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
        return image;
    }
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back first.
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels need no padding, so width times height elements hold the picture
    // exactly.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    int rows = GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // A partial read leaves the image empty instead of returning some of the rows.
    if (rows == height) {
        image.width = width;
        image.height = height;
        image.pixels = std::move(pixels);
    }
    return image;
}

bool SaveWindowPng(HWND window, const std::string& path) {
    ScreenPixels image = CaptureWindow(window);
    if (image.pixels.empty()) {
        return false;
    }
    const int width = image.width;
    const int height = image.height;

    Bytes scanlines;
    for (int y = 0; y < height; ++y) {
        scanlines.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = image.At(x, y);
            // PNG wants red, green, blue: 0x00112233 becomes 11 22 33. With the filter byte, a row
            // takes 1 + 3 * width bytes.
            scanlines.insert(scanlines.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                               static_cast<uint8_t>(rgb)});
        }
    }
    Bytes header;
    PutBigEndian32(header, static_cast<uint32_t>(width));
    PutBigEndian32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(scanlines));
    PutChunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return file.good();
}

void SaveScreenshot(HWND window, const std::string& name) {
    // The capture reads the screen and not the window itself, so a window lying on top would
    // appear in the picture.
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);  // let the repaint reach the screen before it is copied
    std::string folder = LS_SCREENSHOT_DIR;
    CreateDirectoryA(folder.c_str(), nullptr);
    EXPECT_TRUE(SaveWindowPng(window, folder + "/" + name + ".png")) << name;
}

}  // namespace testkit
