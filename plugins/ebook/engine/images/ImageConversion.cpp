#include "ImageConversion.h"

#include <cstring>

#include "BmpDecoder.h"
#include "GifDecoder.h"
#include "HostCalls.h"
#include "ImagePreparation.h"
#include "ImageType.h"
#include "JpegDecoder.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

// The fixed start of every image-only database: header, six record entries
// and records 0 to 5 up to the bitmap; name, dates and size are filled in.
constexpr std::uint8_t kImageOnlyTemplate[kImageOnlyTemplateSize] = {
    // 0: name (32), attributes, version 256, creation and modification dates
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,                                                 //
    // 44: backup date, modification number, AppInfo, SortInfo; type, creator
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 'o', 'G', 'o', 'T', 'o', 'G', 'o',  //
    // 68: seed, next list, six records
    0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x06,  //
    // 78: record entries: offset, attributes, unique ID (index, low byte first)
    0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0xC0, 0x00, 0x01, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0xD0, 0x00, 0x02, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0xD8, 0x00, 0x03, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0xE6, 0x00, 0x04, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0xFA, 0x00, 0x05, 0x00, 0x00,  //
    0x00, 0x00,                                      //
    // 128: record 0, the document header; the date goes to 160
    0x00, 0x40, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x54, 0x6F, 0x47, 0x6F, 0x00, 0x00, 0x00, 0x01,  //
    0x00, 0x08, 0x00, 0x03, 0x00, 0x03, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    // 192: records 1 and 2, the compressed text of one line feed
    0x04, 0x01, 0x00, 0x03, 0x00, 0x24, 0x38, 0x20, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x1F, 0xFD, 0xD2,  //
    0x04, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,                                                  //
    // 216: record 3, one style run
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00,  //
    // 230: record 4, one image object; width and height go to 244 and 246
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x80, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00,  //
    // 250: record 5, the image record; the bitmap follows
    0x02, 0x01,
};

constexpr std::size_t kDateOffsets[] = {36, 40, 160};
constexpr std::size_t kWidthOffset = 244;
constexpr std::size_t kHeightOffset = 246;

}  // namespace

int DecodeImage(ImageIoContext& context, HostFile* stream, PixelStore& store) {
    store = PixelStore{};
    switch (SniffImageType(*context.host, stream)) {
    case kImageBmp: return DecodeBmp(context, stream, store);
    case kImageGif: return DecodeGif(context, stream, store);
    case kImageJfif: return DecodeJpeg(context, stream, store);
    default: return 0;
    }
}

int WriteImageOnlyDatabase(const HostIoTable& host, const char* databaseName, const PixelStore& store,
                           HostFile* destination, PalmClock clock) {
    std::uint8_t bytes[kImageOnlyTemplateSize];
    std::memcpy(bytes, kImageOnlyTemplate, sizeof bytes);
    for (int i = 0; i < kDatabaseNameSize - 1 && databaseName[i]; ++i) bytes[i] = static_cast<std::uint8_t>(databaseName[i]);
    const std::uint32_t now = clock();
    for (std::size_t offset : kDateOffsets) palmdb::SetU32BE(bytes + offset, now);
    palmdb::SetU16BE(bytes + kWidthOffset, store.width);
    palmdb::SetU16BE(bytes + kHeightOffset, store.height);
    return WriteAll(host, destination, bytes, sizeof bytes) ? 1 : 0;
}

int ConvertImageFile(const HostIoTable& host, HostFile* source, const char* databaseName,
                     const OptionBlock& options, HostFile* scratch, HostFile* destination, PalmClock clock) {
    ImageIoContext context{&host, scratch, 0};
    context.preparation = &options;
    PixelStore store;
    const bool decoded = DecodeImage(context, source, store) != 0;
    StoreGuard guard(store);
    const bool prepared = decoded && PrepareImage(options, store);
    if (context.cancelled) return kImageFileCancelled;
    return prepared && WriteImageOnlyDatabase(host, databaseName, store, destination, clock) &&
                   WriteBitmapRecord(host, store, destination, kImageOnlyTemplateSize)
               ? kImageFileDone
               : 0;
}

std::uint32_t UpdateCrc32(std::uint32_t length, const std::uint8_t* bytes, std::uint32_t crc) {
    static const auto kTable = [] {
        struct Table {
            std::uint32_t entries[256];
        } table{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            table.entries[i] = value;
        }
        return table;
    }();
    for (std::uint32_t i = 0; i < length; ++i) crc = kTable.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace ebook
