/*
 * Handles the images of an HTML conversion over an object stream in which a 44-byte header is
 * followed by its data, so a walk steps by 44 plus the data length. ConvertImageReferences first
 * links later references to the earliest one with the same URL, then walks the same range again to
 * open, decode and append each image. The bitmap lands at objectStreamEnd, and its place, size and
 * number are written back into the reference's header. WriteImageRecords belongs after that: it
 * starts at firstBitmapObject and copies the bitmaps into the record streams. ImagePassTarget
 * carries the offsets and counters from one step to the next.
 */
#include "ImagePass.h"

#include <cstring>

#include "HostCalls.h"
#include "ImageConversion.h"
#include "ImagePreparation.h"

namespace ebook {
namespace {

// Sides are stored in 16-bit fields, so this limit must not rise above 65535.
constexpr std::uint32_t kMaxImageSide = 32767;
constexpr std::uint32_t kCopyBlock = 512;

// Object-stream entries keep their integers little-endian.
struct ObjectEntry {
    std::uint8_t bytes[kObjectEntrySize] = {};

    // The top byte is widened before its shift, because shifting it by 24 as a signed int could
    // reach the sign bit.
    std::uint32_t U32(std::size_t at) const {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }
    void SetU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void SetU16(std::size_t at, std::uint32_t v) {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }

    std::uint32_t kind() const { return U32(4); }
    std::uint32_t dataLength() const { return U32(8); }
    std::uint32_t urlLength() const { return U16(20); }
    std::uint32_t imageData() const { return U32(24); }
    // All bits set reads as -1 and means that the reference stands for itself; another value is
    // the stream offset of the first reference with the same URL.
    std::int32_t sourceEntry() const { return static_cast<std::int32_t>(U32(40)); }
};

// Image reference fields the pass fills.
constexpr std::size_t kImageDataField = 24, kBitmapSizeField = 28, kWidthField = 32, kHeightField = 34,
                      kNumberField = 36, kSourceField = 40;

bool ReadEntry(const HostIoTable& host, HostFile* stream, std::uint32_t offset, ObjectEntry& entry) {
    return ReadAt(host, stream, offset, entry.bytes, kObjectEntrySize);
}

bool WriteEntry(const HostIoTable& host, HostFile* stream, std::uint32_t offset, const ObjectEntry& entry) {
    return WriteAt(host, stream, offset, entry.bytes, kObjectEntrySize);
}

// The length test is also what keeps ReadUrl within its buffer of 2047 characters and a
// terminator.
bool HasUsableUrl(const ObjectEntry& entry) {
    return entry.kind() == kObjectImageReference && entry.urlLength() >= 1 && entry.urlLength() <= kMaxImageUrl;
}

// The caller must have bounded the URL length first, through HasUsableUrl or by comparing it with
// a length that passed. The URL follows the header directly and is stored without relying on a
// terminator, so one is added here.
bool ReadUrl(const HostIoTable& host, HostFile* stream, std::uint32_t offset, const ObjectEntry& entry,
             char (&url)[kMaxImageUrl + 1]) {
    if (!ReadAt(host, stream, static_cast<std::int64_t>(offset) + kObjectEntrySize, url, entry.urlLength()))
        return false;
    url[entry.urlLength()] = 0;
    return true;
}

bool IsOffSite(const ImagePassSettings& settings, const char* url) {
    return !settings.options->offSiteLinks && !settings.services.isSameSite(url, settings.startSiteKey);
}

// Mail, script and reader links never name an image; ftp:// ones are
// merged with nothing but still reach the open step.
bool SkippedInMerge(const ImagePassSettings& settings, const char* url) {
    const int kind = settings.services.classifyUrl(url);
    return kind == kUrlMailto || kind == kUrlJavascript || kind == kUrlLeafton || kind == kUrlFtp ||
           IsOffSite(settings, url);
}

// Differs from the merge test in letting ftp links through: two equal ftp references both keep -1
// as their source and are opened separately.
bool SkippedInConversion(const ImagePassSettings& settings, const char* url) {
    const int kind = settings.services.classifyUrl(url);
    return kind == kUrlMailto || kind == kUrlJavascript || kind == kUrlLeafton || IsOffSite(settings, url);
}

// The merge table: low 16 bits of each URL's CRC register and the offset of
// its first reference, in the order they were added.
struct ImageUrlTable {
    ScopedBlock crcs;
    ScopedBlock offsets;
    std::uint32_t count = 0;
    // Takes 32000 and 64000 bytes from the host at once. Either block can be missing afterwards,
    // so both must be tested before use.
    explicit ImageUrlTable(const HostIoTable& host)
        : crcs(host, kMaxImages * sizeof(std::uint16_t)), offsets(host, kMaxImages * sizeof(std::uint32_t)) {}
};

// 0 done, 2 failed.
int MergeDuplicateImageReferences(const ImagePassSettings& settings, ImagePassTarget& target,
                                  const HostIoTable& host) {
    ImageUrlTable table(host);
    if (!table.crcs || !table.offsets) return kHtmlFailed;
    std::uint16_t* crcs = table.crcs.as<std::uint16_t>();
    std::uint32_t* offsets = table.offsets.as<std::uint32_t>();
    HostFile* stream = target.objectStream;
    char url[kMaxImageUrl + 1];
    char other[kMaxImageUrl + 1];
    // The offset is kept in 64 bits so that a huge data length moves it past the end instead of
    // wrapping round to an earlier entry. The bound is inclusive because it is the offset of the
    // last reference itself.
    for (std::uint64_t offset = static_cast<std::uint32_t>(target.firstImageReference);
         offset <= static_cast<std::uint32_t>(target.lastImageReference);) {
        ObjectEntry entry;
        // An unreadable entry merely ends the merging; the conversion walk covers the same range
        // and treats a failed read as an error.
        if (!ReadEntry(host, stream, static_cast<std::uint32_t>(offset), entry)) break;
        const std::uint64_t next = offset + kObjectEntrySize + entry.dataLength();
        if (HasUsableUrl(entry)) {
            if (!ReadUrl(host, stream, static_cast<std::uint32_t>(offset), entry, url)) return kHtmlFailed;
            if (!SkippedInMerge(settings, url)) {
                // Sixteen bits only narrow the search. Different URLs can share them, so a hit is
                // confirmed by length and then by the full text.
                const std::uint16_t crc = static_cast<std::uint16_t>(
                    UpdateCrc32(entry.urlLength(), reinterpret_cast<const std::uint8_t*>(url), 0xFFFFFFFF));
                bool matched = false;
                for (std::uint32_t i = 0; i < table.count && !matched; ++i) {
                    if (crcs[i] != crc) continue;
                    ObjectEntry first;
                    // Comparing the lengths before reading also bounds the read into `other`,
                    // since this entry's length has already passed HasUsableUrl. A candidate that
                    // cannot be read is passed over.
                    if (!ReadEntry(host, stream, offsets[i], first) || first.urlLength() != entry.urlLength() ||
                        !ReadUrl(host, stream, offsets[i], first, other))
                        continue;
                    if (std::memcmp(url, other, entry.urlLength()) != 0) continue;
                    // The table holds only unmatched references, so links are one step deep: with
                    // the same URL at offsets 0, 100 and 200, the last two both store 0.
                    entry.SetU32(kSourceField, offsets[i]);
                    if (!WriteEntry(host, stream, static_cast<std::uint32_t>(offset), entry)) return kHtmlFailed;
                    matched = true;
                }
                // A full table is no error. Further new URLs just stay unmerged, while later
                // references can still match the ones already held.
                if (!matched && table.count < static_cast<std::uint32_t>(kMaxImages)) {
                    crcs[table.count] = crc;
                    offsets[table.count++] = static_cast<std::uint32_t>(offset);
                }
            }
        }
        offset = next;
    }
    return kHtmlDone;
}

// 0 done, 1 cancelled, 2 failed.
int ConvertReferencedImages(const ImagePassSettings& settings, ImagePassTarget& target, const HostIoTable& host) {
    if (!ReportStage(host, kStageImagePass)) return kHtmlCancelled;
    HostFile* stream = target.objectStream;
    // Fixed before the loop, because converting an image makes the stream grow while it is being
    // walked.
    const std::uint32_t last = static_cast<std::uint32_t>(target.lastImageReference);
    std::uint64_t passed = 0;
    char url[kMaxImageUrl + 1];
    for (std::uint64_t offset = static_cast<std::uint32_t>(target.firstImageReference); offset <= last;) {
        const std::uint64_t total = target.imageReferences ? target.imageReferences : 1;
        // Counts references already passed, not entries or bytes: with four references, 25 is
        // reported once the first is behind. This call also gives the host a chance to cancel at
        // each entry.
        if (!ReportPercent(host, static_cast<std::int32_t>(100 * passed / total))) return kHtmlCancelled;
        ObjectEntry entry;
        if (!ReadEntry(host, stream, static_cast<std::uint32_t>(offset), entry)) return kHtmlFailed;
        const std::uint32_t at = static_cast<std::uint32_t>(offset);
        if (entry.kind() == kObjectImageReference) {
            ++passed;
            if (entry.sourceEntry() == -1 && HasUsableUrl(entry)) {
                if (!ReadUrl(host, stream, at, entry, url)) return kHtmlFailed;
                HostFile* image = SkippedInConversion(settings, url)
                                      ? nullptr
                                      : settings.services.open(settings.services.user, url);
                // A skipped or unopened image is no failure; its reference stays as it was and the
                // walk goes on.
                if (image) {
                    const bool goOn = host.progress(host.userData, kStageImage, url) != 0;
                    // The conversion rewrites this reference's header in the stream, so `entry` is
                    // out of date afterwards and must not be written back; below, only its data
                    // length is still used.
                    const int converted = goOn ? ConvertImage(settings, target, host, image, at) : 0;
                    // Closed ahead of the three checks so that no way out leaves the image open.
                    // The cancel value is looked at before the result, so a cancelled conversion
                    // is not reported as failed.
                    settings.services.close(settings.services.user, image);
                    if (!goOn) return kHtmlCancelled;
                    if (target.cancelValue != 0) return target.cancelValue;
                    if (!converted) return kHtmlFailed;
                }
            } else if (entry.sourceEntry() != -1) {
                // The first reference lies earlier in the stream, so this walk has already dealt
                // with it and its fields are final.
                ObjectEntry first;
                if (!ReadEntry(host, stream, static_cast<std::uint32_t>(entry.sourceEntry()), first))
                    return kHtmlFailed;
                // A stored bitmap's data offset is at least 44, so zero means that the first
                // reference got no bitmap. The link is then dropped; otherwise size and number are
                // copied, while the data offset stays with the first reference.
                if (first.imageData() != 0) {
                    entry.SetU16(kWidthField, first.U16(kWidthField));
                    entry.SetU16(kHeightField, first.U16(kHeightField));
                    entry.SetU16(kNumberField, first.U16(kNumberField));
                } else {
                    entry.SetU32(kSourceField, 0xFFFFFFFF);
                }
                if (!WriteEntry(host, stream, at, entry)) return kHtmlFailed;
            }
        }
        offset += kObjectEntrySize + static_cast<std::uint64_t>(entry.dataLength());
    }
    return kHtmlDone;
}

}  // namespace

// Hands out 0 to 15999. Once they are used up the counter stands still and further calls keep
// returning -1.
std::int32_t NextImageNumber(ImagePassTarget& target) {
    if (target.imagesNumbered >= kMaxImages) return -1;
    return target.imagesNumbered++;
}

// Appends a header and the bitmap at the end of the stream. With the end at 1000 and a bitmap of
// 500 bytes, the header goes to 1000, the reference receives 1044 as data offset, and the end
// moves to 1544. An image outside the limits returns 1 with nothing written.
int StoreImageBitmap(ImagePassTarget& target, const HostIoTable& host, PixelStore& store,
                     std::uint32_t referenceOffset) {
    const std::uint32_t width = store.width, height = store.height;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return 1;
    // Multiplied in 64 bits so that the size is compared with the limit before it is narrowed to
    // 32.
    const std::uint64_t size = kBitmapHeaderSize + static_cast<std::uint64_t>(height) * BitmapRowBytes(width);
    if (size > kMaxBitmapBytes) return 1;
    // Taken after the size checks, so a rejected image uses up no number.
    const std::int32_t number = NextImageNumber(target);
    if (number < 0) return 1;
    HostFile* stream = target.objectStream;
    const std::uint32_t entryAt = target.objectStreamEnd;
    ObjectEntry reference;
    if (!ReadEntry(host, stream, referenceOffset, reference)) return 0;
    reference.SetU32(kImageDataField, entryAt + kObjectEntrySize);
    reference.SetU32(kBitmapSizeField, static_cast<std::uint32_t>(size));
    reference.SetU16(kWidthField, width);
    reference.SetU16(kHeightField, height);
    reference.SetU16(kNumberField, static_cast<std::uint32_t>(number));
    if (!WriteEntry(host, stream, referenceOffset, reference)) return 0;
    ObjectEntry bitmap;
    bitmap.SetU32(4, kObjectImageBitmap);
    // The walks step by this length, so it must equal what WriteBitmapRecord puts behind the
    // header, or the next header would be looked for in the wrong place.
    bitmap.SetU32(8, static_cast<std::uint32_t>(size));
    bitmap.SetU16(12, width);
    bitmap.SetU16(14, height);
    bitmap.SetU16(16, static_cast<std::uint32_t>(number));
    bitmap.SetU32(20, static_cast<std::uint32_t>(size));
    if (!WriteEntry(host, stream, entryAt, bitmap)) return 0;
    if (target.firstBitmapObject == -1) target.firstBitmapObject = static_cast<std::int32_t>(entryAt);
    // Moved past the header first because the bitmap is written at this position; the bitmap's own
    // size is added once the write has succeeded.
    target.objectStreamEnd += kObjectEntrySize;
    if (!WriteBitmapRecord(host, store, stream, target.objectStreamEnd)) return 0;
    target.objectStreamEnd += static_cast<std::uint32_t>(size);
    return 1;
}

// Failure to get a temporary file, decode or prepare returns 1, which leaves the reference without
// a bitmap and lets the pass continue.
int ConvertImage(const ImagePassSettings& settings, ImagePassTarget& target, const HostIoTable& host,
                 HostFile* stream, std::uint32_t referenceOffset) {
    ScopedFile pages(host, host.temporaryFile(host.userData));
    if (!pages) return 1;
    ImageIoContext context{&host, pages.get(), 0};
    PixelStore store;
    if (!DecodeImage(context, stream, store)) return 1;
    // Declared after `pages`, so it is destroyed first, while the temporary file is still open.
    StoreGuard guard(store);
    if (!PrepareImage(*settings.options, store)) return 1;
    return StoreImageBitmap(target, host, store, referenceOffset);
}

// Merging has to come first, since the conversion walk decides from the source field whether to
// open an image or copy from an earlier reference.
int ConvertImageReferences(const ImagePassSettings& settings, ImagePassTarget& target, const HostIoTable& host) {
    if (target.firstImageReference < 0 || target.imageReferences == 0) return kHtmlDone;
    const int merged = MergeDuplicateImageReferences(settings, target, host);
    if (merged != kHtmlDone) return merged;
    return ConvertReferencedImages(settings, target, host);
}

// Walks to the current end of the stream and steps over entries that are not bitmaps. On failure
// the count covers just the records completed so far.
int WriteImageRecords(const ImagePassTarget& target, const HostIoTable& host, HostFile* recordDataStream,
                      HostFile* recordOffsetStream, std::uint32_t& imageRecords) {
    imageRecords = 0;
    if (target.firstBitmapObject < 0) return 1;
    std::uint8_t block[kCopyBlock];
    for (std::uint64_t offset = static_cast<std::uint32_t>(target.firstBitmapObject);
         offset < target.objectStreamEnd;) {
        ObjectEntry entry;
        if (!ReadEntry(host, target.objectStream, static_cast<std::uint32_t>(offset), entry)) return 0;
        if (entry.kind() == kObjectImageBitmap) {
            // The record's start is the data stream's length before anything is added, and it goes
            // to the offset stream ahead of the record's bytes.
            const std::int32_t start = SeekToEnd(host, recordDataStream);
            static const std::uint8_t kImageRecordStart[2] = {0x02, 0x01};
            if (start < 0 || SeekToEnd(host, recordOffsetStream) < 0 ||
                !WriteHostU32(host, recordOffsetStream, static_cast<std::uint32_t>(start)) ||
                !WriteAll(host, recordDataStream, kImageRecordStart, sizeof kImageRecordStart))
                return 0;
            // Copies through a small buffer: 1200 bytes go as 512, 512 and 176. Reading by
            // absolute position and seeking to the end before each write makes the loop
            // independent of where the streams stood.
            for (std::uint32_t copied = 0; copied < entry.dataLength();) {
                const std::uint32_t piece = entry.dataLength() - copied < kCopyBlock ? entry.dataLength() - copied
                                                                                       : kCopyBlock;
                if (!ReadAt(host, target.objectStream, offset + kObjectEntrySize + copied, block, piece) ||
                    SeekToEnd(host, recordDataStream) < 0 || !WriteAll(host, recordDataStream, block, piece))
                    return 0;
                copied += piece;
            }
            ++imageRecords;
        }
        offset += kObjectEntrySize + static_cast<std::uint64_t>(entry.dataLength());
    }
    return 1;
}

}  // namespace ebook
