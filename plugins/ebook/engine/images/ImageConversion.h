#pragma once
// Images as conversions: an image given as the source becomes a small
// database that shows only that image.
#include <cstdint>

#include "ConversionRequest.h"
#include "DatabaseWriter.h"
#include "PixelStore.h"

namespace ebook {

constexpr std::uint32_t kImageOnlyTemplateSize = 252;

// Sniffs the stream and runs the matching decoder; 0 for an unknown type or
// a failed decode (the store is then empty).
int DecodeImage(ImageIoContext& context, HostFile* stream, PixelStore& store);

// What ConvertImageFile gives: 0 for a failure, or one of these.
enum ImageFileResult : int { kImageFileDone = 1, kImageFileCancelled = 2 };

// An ImageFileResult, 0 on failure. The scratch stream holds pixel pages
// that do not fit in memory.
int ConvertImageFile(const HostIoTable& host, HostFile* source, const char* databaseName,
                     const OptionBlock& options, HostFile* scratch, HostFile* destination, PalmClock clock);

int WriteImageOnlyDatabase(const HostIoTable& host, const char* databaseName, const PixelStore& store,
                           HostFile* destination, PalmClock clock);

// The reflected CRC-32 register of IEEE 802.3, byte by byte, without the
// initial or final inversion (the caller chooses the start).
std::uint32_t UpdateCrc32(std::uint32_t length, const std::uint8_t* bytes, std::uint32_t crc);

}  // namespace ebook
