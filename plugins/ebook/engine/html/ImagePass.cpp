/*
 * Carries images from their tags to finished records by way of the object stream, where fixed-size
 * entries are each followed by their own data. While a document is read, references with their
 * URLs are added to that stream. Afterwards ConvertImageReferences links repeated URLs to their
 * first reference, then opens and converts each remaining image, appending its bitmap to the same
 * stream and noting size and number in the reference. WriteImageRecords last copies the bitmaps to
 * the output. The walks all step from entry to entry by entry size plus data length, so a wrong
 * length would derail them.
 */
#include "ImagePass.h"

#include <cstring>

#include "HostCalls.h"
#include "ImageConversion.h"
#include "ImagePreparation.h"
#include "StyleStack.h"

namespace ebook {
namespace {

// Small enough for the 16-bit width and height fields, so the casts in StoreImageBitmap lose
// nothing.
constexpr std::uint32_t kMaxImageSide = 32767;
constexpr std::uint32_t kCopyBlock = 512;

struct Entry {
    DocumentObject object;
    // Bytes that follow the entry: the URL of an image reference, the
    // bitmap of a bitmap object.
    std::uint32_t dataLength = 0;
};

bool ReadEntry(const DocumentBuilder& b, std::uint64_t offset, Entry& entry) {
    std::uint8_t bytes[kObjectEntrySize];
    if (!ReadAt(*b.host, b.objectStream, static_cast<std::int64_t>(offset), bytes, sizeof bytes)) return false;
    entry.object = DecodeObject(bytes);
    // A reference's byteCount holds the size of its converted bitmap, not of what follows it, so
    // converting an image does not disturb the walk.
    entry.dataLength = entry.object.kind == kObjectImageRef ? entry.object.sourceLength
                       : entry.object.kind == kObjectBitmap ? entry.object.byteCount
                                                            : 0;
    return true;
}

// The upper limit is what keeps ReadUrl inside its callers' buffers, so it must be tested before a
// URL is read.
bool HasUsableUrl(const DocumentObject& o) {
    return o.kind == kObjectImageRef && o.sourceLength >= 1 && o.sourceLength <= kMaxImageUrl;
}

bool ReadUrl(const DocumentBuilder& b, std::uint64_t offset, const DocumentObject& o, char (&url)[kMaxImageUrl + 1]) {
    if (!ReadAt(*b.host, b.objectStream, static_cast<std::int64_t>(offset) + kObjectEntrySize, url, o.sourceLength))
        return false;
    // The terminator is added here, as only sourceLength bytes are read.
    url[o.sourceLength] = 0;
    return true;
}

bool IsOffSite(const DocumentBuilder& b, const char* siteKey, const char* url) {
    return !b.options.offSiteLinks && !IsSameSite(url, siteKey);
}

// Mail, script and reader links never name an image; ftp:// ones are
// merged with nothing but still reach the open step.
bool SkippedInMerge(const DocumentBuilder& b, const char* siteKey, const char* url) {
    return IsUnfollowedKind(ClassifyUrl(url)) || IsOffSite(b, siteKey, url);
}

bool SkippedInConversion(const DocumentBuilder& b, const char* siteKey, const char* url) {
    const int kind = ClassifyUrl(url);
    return (IsUnfollowedKind(kind) && kind != kUrlFtp) || IsOffSite(b, siteKey, url);
}

// The merge table: low 16 bits of each URL's CRC register and the offset of
// its first reference, in the order they were added.
struct ImageUrlTable {
    // Parallel arrays with room for kMaxImages URLs; either allocation may fail, so both are
    // tested before use.
    ScopedBlock crcs;
    ScopedBlock offsets;
    std::uint32_t count = 0;
    explicit ImageUrlTable(const HostIoTable& host)
        : crcs(host, kMaxImages * sizeof(std::uint16_t)), offsets(host, kMaxImages * sizeof(std::uint32_t)) {}
};

int MergeDuplicateImageReferences(DocumentBuilder& b, const char* siteKey) {
    ImageUrlTable table(*b.host);
    if (!table.crcs || !table.offsets) return kHtmlFailed;
    std::uint16_t* crcs = table.crcs.as<std::uint16_t>();
    std::uint32_t* offsets = table.offsets.as<std::uint32_t>();
    char url[kMaxImageUrl + 1];
    char other[kMaxImageUrl + 1];
    const std::uint64_t last = static_cast<std::uint32_t>(b.lastImageRef);
    // The last reference's own offset is included. Counting in 64 bits keeps a step past an entry
    // near the 32-bit limit from wrapping round to the start.
    for (std::uint64_t offset = static_cast<std::uint32_t>(b.firstImageRef); offset <= last;) {
        Entry entry;
        // An unreadable entry ends the merging but not the conversion; links already written
        // stand.
        if (!ReadEntry(b, offset, entry)) break;
        DocumentObject& o = entry.object;
        if (HasUsableUrl(o)) {
            if (!ReadUrl(b, offset, o, url)) return kHtmlFailed;
            if (!SkippedInMerge(b, siteKey, url)) {
                const std::uint16_t crc = static_cast<std::uint16_t>(
                    UpdateCrc32(o.sourceLength, reinterpret_cast<const std::uint8_t*>(url), 0xFFFFFFFF));
                bool matched = false;
                for (std::uint32_t i = 0; i < table.count && !matched; ++i) {
                    Entry first;
                    // The cheap test comes first, and only a matching CRC costs reads of the
                    // stream. Sixteen bits can collide, so the bytes decide. Equal lengths also
                    // keep the earlier URL within its buffer, since this one's length was checked.
                    // A failed read counts as no match.
                    if (crcs[i] != crc || !ReadEntry(b, offsets[i], first) ||
                        first.object.sourceLength != o.sourceLength || !ReadUrl(b, offsets[i], first.object, other) ||
                        std::memcmp(url, other, o.sourceLength) != 0)
                        continue;
                    // Matched references are not added to the table, so links never chain: with
                    // one URL at offsets 100, 400 and 700, the latter two both point to 100.
                    o.firstReference = static_cast<std::int32_t>(offsets[i]);
                    if (!WriteObjectAt(b, static_cast<std::uint32_t>(offset), o)) return kHtmlFailed;
                    matched = true;
                }
                // Once the table is full, new URLs go unrecorded, and repeats of those are each
                // opened on their own.
                if (!matched && table.count < kMaxImages) {
                    crcs[table.count] = crc;
                    offsets[table.count++] = static_cast<std::uint32_t>(offset);
                }
            }
        }
        offset += kObjectEntrySize + static_cast<std::uint64_t>(entry.dataLength);
    }
    return kHtmlDone;
}

// A later reference to an image already converted takes its size and
// number; one whose image came to nothing keeps none.
bool CopyFromFirstReference(DocumentBuilder& b, std::uint32_t offset, DocumentObject& o) {
    Entry first;
    if (!ReadEntry(b, static_cast<std::uint32_t>(o.firstReference), first)) return false;
    // StoreImageBitmap sets this position past an entry's header, so zero means no bitmap was
    // made. The first reference lies earlier in the stream and has been dealt with by the time a
    // later one asks.
    if (first.object.bitmapPosition != 0) {
        o.width = first.object.width;
        o.height = first.object.height;
        o.imageNumber = first.object.imageNumber;
    } else {
        o.firstReference = -1;
    }
    return WriteObjectAt(b, offset, o);
}

int ConvertReferencedImages(HtmlConversionContext& context, DocumentBuilder& b, const char* siteKey) {
    const HostIoTable& host = *b.host;
    if (!ReportStage(host, kStageImagePass)) return kHtmlCancelled;
    // Fixed before the loop, because bitmaps are appended to the stream while it runs and must not
    // be walked.
    const std::uint64_t last = static_cast<std::uint32_t>(b.lastImageRef);
    std::uint64_t passed = 0;
    char url[kMaxImageUrl + 1];
    for (std::uint64_t offset = static_cast<std::uint32_t>(b.firstImageRef); offset <= last;) {
        // At least 1, so the division is defined. With 8 references, 3 of them passed, the figure
        // is 300 / 8 = 37.
        const std::uint64_t total = b.imageRefCount ? b.imageRefCount : 1;
        const std::int32_t percent = static_cast<std::int32_t>(100 * passed / total);
        if (!ReportPercent(host, percent)) return kHtmlCancelled;
        Entry entry;
        if (!ReadEntry(b, offset, entry)) return kHtmlFailed;
        DocumentObject& o = entry.object;
        const std::uint32_t at = static_cast<std::uint32_t>(offset);
        if (o.kind == kObjectImageRef) {
            ++passed;
            if (o.firstReference == -1 && HasUsableUrl(o)) {
                if (!ReadUrl(b, offset, o, url)) return kHtmlFailed;
                // An image that is skipped or cannot be opened leaves its reference without a
                // bitmap, and the walk goes on.
                HostFile* image =
                    SkippedInConversion(b, siteKey, url) ? nullptr : context.openDocument(context.documents, url, 0);
                if (image) {
                    const bool goOn = host.progress(host.userData, kStageImage, url) != 0;
                    const bool converted = goOn && ConvertImage(b, image, at, percent);
                    // Closed ahead of the returns below, so an opened image is closed on each
                    // path.
                    context.closeDocument(context.documents, image);
                    if (!goOn) return kHtmlCancelled;
                    // ConvertImage returns true when cancelled, so its result alone would not show
                    // the cancelling.
                    if (b.progressResult != 0) return kHtmlCancelled;
                    if (!converted) return kHtmlFailed;
                }
            } else if (o.firstReference != -1 && !CopyFromFirstReference(b, at, o)) {
                return kHtmlFailed;
            }
        }
        offset += kObjectEntrySize + static_cast<std::uint64_t>(entry.dataLength);
    }
    return kHtmlDone;
}

}  // namespace

// At the limit the count stays as it is and -1 tells the caller to do without the image.
std::int32_t NextImageNumber(DocumentBuilder& b) {
    if (b.imageCount >= kMaxImages) return -1;
    return b.imageCount++;
}

// True covers an image left out for its size or for want of a number; false means the stream could
// not be read or written. The size tests come first, so a rejected image uses up no number.
bool StoreImageBitmap(DocumentBuilder& b, PixelStore& store, std::uint32_t referenceOffset) {
    const std::uint32_t width = store.width, height = store.height;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return true;
    // Computed in 64 bits so that a large image cannot wrap to a small size and pass the limit.
    const std::uint64_t size = kBitmapHeaderSize + static_cast<std::uint64_t>(height) * BitmapRowBytes(width);
    if (size > kMaxBitmapBytes) return true;
    const std::int32_t number = NextImageNumber(b);
    if (number < 0) return true;
    Entry reference;
    if (!ReadEntry(b, referenceOffset, reference)) return false;
    DocumentObject& o = reference.object;
    // Taken before AddBitmapEntry runs: the new entry goes at the present end of the stream and
    // the bitmap right behind it.
    o.bitmapPosition = b.objectStreamEnd + kObjectEntrySize;
    o.byteCount = static_cast<std::uint32_t>(size);
    o.width = static_cast<std::uint16_t>(width);
    o.height = static_cast<std::uint16_t>(height);
    o.imageNumber = static_cast<std::uint16_t>(number);
    // The order matters: the entry must be flushed to the stream before the bitmap is written
    // directly after it.
    if (!WriteObjectAt(b, referenceOffset, o) ||
        !AddBitmapEntry(b, o.width, o.height, o.imageNumber, static_cast<std::uint32_t>(size)) || !FlushObjects(b) ||
        !WriteBitmapRecord(*b.host, store, b.objectStream, b.objectStreamEnd))
        return false;
    // Moves the end past the bitmap's header and rows, so the next entry does not overwrite them.
    b.objectStreamEnd += static_cast<std::uint32_t>(size);
    return true;
}

// False comes only from a failure to store. With no temporary file, or an image that cannot be
// decoded or prepared, it returns true and the reference stays without a bitmap.
bool ConvertImage(DocumentBuilder& b, HostFile* stream, std::uint32_t referenceOffset, std::int32_t percent) {
    const HostIoTable& host = *b.host;
    ScopedFile pages(host, host.temporaryFile(host.userData));
    if (!pages) return true;
    ImageIoContext context{&host, pages.get(), 0};
    context.preparation = &b.options;
    context.percent = percent;
    PixelStore store;
    const bool decoded = DecodeImage(context, stream, store) != 0;
    StoreGuard guard(store);
    const bool prepared = decoded && PrepareImage(b.options, store);
    // Tested before storing, so a cancelled image leaves nothing in the stream; the caller reads
    // the cancelling from progressResult.
    if (context.cancelled) {
        b.progressResult = 1;
        return true;
    }
    return !prepared || StoreImageBitmap(b, store, referenceOffset);
}

bool AddImageReference(DocumentBuilder& b, const char* src, int alignment, int border) {
    EmitStyle(b, b.styles->current);
    BreakLine(b);
    EmitStyle(b, b.styles->current);
    char url[kUrlSize];
    if (!ResolveLinkUrl(b.baseUrl, src, url)) return false;
    if (!AddImageRefEntry(b, b.textOffset, alignment, border, url)) return false;
    // The offset noted is that of the line break added next, which gives the image a place of its
    // own in the text.
    b.lastImageTextOffset = static_cast<std::int32_t>(b.textOffset);
    AddLineBreak(b);
    return true;
}

int AddImageDocument(HtmlConversionContext&, DocumentBuilder& b, HostFile*) {
    // Ending the document then writes the one line feed the image is
    // anchored to.
    b.trailingLineFeeds = 0;
    ResetStyleStack(*b.styles);
    TextStyle style;
    ComputeStyle(*b.styles, style);
    if (b.options.includeImages) {
        // The document refers to itself by its own URL, so the later pass opens and converts it
        // like any other image.
        if (!AddImageRefEntry(b, b.textOffset, 0, 0, b.documentUrl)) return kHtmlFailed;
        b.lastImageTextOffset = static_cast<std::int32_t>(b.textOffset);
    }
    FinishDocumentText(b, style, 0);
    if (b.progressResult != 0) return kHtmlCancelled;
    return b.outputFailed ? kHtmlFailed : kHtmlDone;
}

int ConvertImageReferences(HtmlConversionContext& context, DocumentBuilder& b) {
    // The walks read the stream directly and would miss entries still held back.
    if (!FlushObjects(b)) return kHtmlFailed;
    if (b.firstImageRef < 0 || b.imageRefCount == 0 || !b.objectStream) return kHtmlDone;
    // The start document's site, from its path as the work list holds it.
    char source[kUrlSize] = "";
    char siteKey[kSiteKeySize] = "";
    const char* sourcePath = context.documents.request ? context.documents.request->sourcePath : nullptr;
    if (sourcePath && std::strlen(sourcePath) < kUrlSize) {
        // Normalizing works in place, so it is given a copy and the request keeps its path. A path
        // that is absent or too long leaves the site key empty.
        std::memcpy(source, sourcePath, std::strlen(sourcePath) + 1);
        NormalizeUrl(source);
        GetSiteKey(source, siteKey);
    }
    // Must run before the conversion, which opens only references with no link to an earlier one.
    const int merged = MergeDuplicateImageReferences(b, siteKey);
    if (merged != kHtmlDone) return merged;
    return ConvertReferencedImages(context, b, siteKey);
}

// Walks from the first bitmap to the end of the stream, so records come out in the order
// StoreImageBitmap appended them. Without a bitmap it succeeds with a count of zero.
bool WriteImageRecords(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts) {
    counts.imageRecords = 0;
    if (b.firstBitmapObject < 0) return true;
    const HostIoTable& host = *sink.host;
    std::uint8_t block[kCopyBlock];
    for (std::uint64_t offset = static_cast<std::uint32_t>(b.firstBitmapObject); offset < b.objectStreamEnd;) {
        Entry entry;
        if (!ReadEntry(b, offset, entry)) return false;
        if (entry.object.kind == kObjectBitmap) {
            static const std::uint8_t kImageRecordStart[2] = {0x02, 0x01};
            // The record is registered before its bitmap is appended to the data.
            if (!RegisterRecord(sink, kImageRecordStart, sizeof kImageRecordStart)) return false;
            for (std::uint32_t copied = 0; copied < entry.dataLength;) {
                // A bitmap of 1300 bytes is copied in pieces of 512, 512 and 276.
                const std::uint32_t piece = entry.dataLength - copied < kCopyBlock ? entry.dataLength - copied : kCopyBlock;
                if (!ReadAt(host, b.objectStream, static_cast<std::int64_t>(offset) + kObjectEntrySize + copied, block,
                            piece) ||
                    SeekToEnd(host, sink.data) < 0 || !WriteAll(host, sink.data, block, piece))
                    return false;
                copied += piece;
            }
            ++counts.imageRecords;
        }
        offset += kObjectEntrySize + static_cast<std::uint64_t>(entry.dataLength);
    }
    return true;
}

}  // namespace ebook
