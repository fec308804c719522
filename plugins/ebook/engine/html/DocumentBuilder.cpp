/*
 * Turns the element handlers' requests into text, style entries and object entries, each gathered
 * in a buffer of its own and written to its stream by its flush function. Line breaks are only
 * counted at first: EmitStyle writes them, with a style entry when the computed style changed, so
 * it has to run before AppendText adds the run. textOffset ties the outputs together, as style
 * entries record it as their position. CreateBuilder allocates, InitBuilder gives the start state,
 * BeginDocument or BeginOpenedDocument starts a document and FinishDocumentText ends its text. A
 * failed write is remembered in outputFailed.
 */
#include "DocumentBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "HostCalls.h"
#include "LinkAppendBuffer.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

constexpr std::uint16_t kMaxCount16 = 0xFFFF;

// Clamps instead of wrapping: 65535 + 1 stays 65535. A wrap to 0 would tell the break functions
// that the text does not end in a line feed.
std::uint16_t AddSaturated(std::uint16_t value, std::size_t n) {
    return static_cast<std::uint16_t>(std::min<std::size_t>(std::size_t{value} + n, kMaxCount16));
}

// Every write of the builder goes through here, so one failure is kept
// and fails the conversion even when the handler that saw it goes on.
bool Written(DocumentBuilder& b, bool ok) {
    if (!ok) b.outputFailed = true;
    return ok;
}

// n must not exceed kObjectBufferSize. FlushObjects empties the buffer even when its write fails,
// so the copy fits either way and the failure only shows in the result.
bool AppendObjectBytes(DocumentBuilder& b, const void* bytes, std::size_t n) {
    bool ok = b.objectFill + n <= kObjectBufferSize || FlushObjects(b);
    std::memcpy(b.objectBuffer + b.objectFill, bytes, n);
    b.objectFill += static_cast<std::uint32_t>(n);
    b.objectStreamEnd += static_cast<std::uint32_t>(n);
    return ok;
}

// Appends what a buffer collected to its stream, which may be absent.
template <typename Fill>
bool FlushAppended(DocumentBuilder& b, HostFile* stream, const std::uint8_t* buffer, Fill& fill) {
    if (fill == 0) return true;
    bool ok = !stream || WriteAll(*b.host, stream, buffer, fill);
    // Emptied after a failed write too, since callers go on to put new bytes in and count on the
    // room.
    fill = 0;
    return Written(b, ok);
}

// An absent stream counts as empty (0), which keeps it apart from the negative result of a failed
// seek.
std::int32_t StreamEnd(const DocumentBuilder& b, HostFile* stream) {
    return stream ? SeekToEnd(*b.host, stream) : 0;
}

}  // namespace

void ResetInput(DocumentBuilder& b) {
    b.stringSource = nullptr;
    b.windowStart = 0;
    // The bytes read ahead are still the input's: a page sniffed before it
    // is converted is read from the host once. Where the file stands is not
    // known, as others may have read it since.
    b.inputAt = -1;
    b.readIndex = 0;
    b.windowFill = 0;
}

// Pairs a buffer's pointer member with its size, so that allocating, keeping and freeing all run
// over one table and a new buffer needs only a row there.
struct BufferSlot {
    std::uint8_t* DocumentBuilder::*buffer;
    std::size_t size;
};

constexpr BufferSlot kBuffers[] = {{&DocumentBuilder::ahead, kReadAheadSize},
                                   {&DocumentBuilder::outputBuffer, kOutputBufferSize},
                                   {&DocumentBuilder::styleBuffer, kStyleBufferSize},
                                   {&DocumentBuilder::objectBuffer, kObjectBufferSize}};
constexpr std::size_t kBufferCount = sizeof kBuffers / sizeof *kBuffers;

// A conversion must still be had from a host short of memory that gives no
// block over 64 KB.
constexpr std::size_t kLargestBlock = 64 * 1024;
static_assert(sizeof(DocumentBuilder) <= kLargestBlock && sizeof(StyleStack) <= kLargestBlock);
static_assert(kReadAheadSize <= kLargestBlock && kOutputBufferSize <= kLargestBlock &&
              kStyleBufferSize <= kLargestBlock && kObjectBufferSize <= kLargestBlock);
// outputFill counts in 16 bits.
static_assert(kOutputBufferSize <= 0xFFFF);

DocumentBuilder* CreateBuilder(const HostIoTable& host) {
    void* block = host.allocate(host.userData, sizeof(DocumentBuilder));
    if (!block) return nullptr;
    // Default initialization: members without an initializer, such as title and tableState, hold
    // indeterminate bytes until InitBuilder sets those that need a start value.
    auto* b = new (block) DocumentBuilder;
    b->host = &host;
    void* stackBlock = host.allocate(host.userData, sizeof(StyleStack));
    if (stackBlock) b->styles = new (stackBlock) StyleStack;
    bool allocated = stackBlock != nullptr;
    for (const BufferSlot& slot : kBuffers) {
        if (!allocated) break;
        b->*slot.buffer = static_cast<std::uint8_t*>(host.allocate(host.userData, slot.size));
        allocated = b->*slot.buffer != nullptr;
    }
    // The pointers not reached yet are still null from their initializers, so FreeBuilder can
    // release a half-built builder.
    if (!allocated) {
        FreeBuilder(host, b);
        return nullptr;
    }
    return b;
}

void FreeBuilder(const HostIoTable& host, DocumentBuilder* b) {
    if (!b) return;
    if (b->savedFromUrl) host.free(host.userData, b->savedFromUrl);
    for (const BufferSlot& slot : kBuffers)
        if (b->*slot.buffer) host.free(host.userData, b->*slot.buffer);
    if (b->styles) host.free(host.userData, b->styles);
    // Last, because the pointers to the other blocks are read from the builder itself.
    host.free(host.userData, b);
}

// Rebuilds the object in place, so that its members return to their initializers, and carries the
// host allocations across; without that the blocks would leak and the buffers be null. Streams,
// options and the progress function are reset as well, so they have to be set after this call. The
// builder must come from CreateBuilder, as the style stack is used unchecked.
bool InitBuilder(DocumentBuilder& b, const HostIoTable& host, HostFile* input) {
    StyleStack* styles = b.styles;
    std::uint8_t* buffers[kBufferCount];
    for (std::size_t i = 0; i < kBufferCount; ++i) buffers[i] = b.*kBuffers[i].buffer;
    char* savedFrom = b.savedFromUrl;
    b.~DocumentBuilder();
    new (&b) DocumentBuilder;
    b.host = &host;
    b.steps = &BuiltInHtmlSteps();
    b.styles = styles;
    for (std::size_t i = 0; i < kBufferCount; ++i) b.*kBuffers[i].buffer = buffers[i];
    b.savedFromUrl = savedFrom;
    ResetStyleStack(*styles);
    b.title[0] = b.baseUrl[0] = b.documentUrl[0] = b.linkUrl[0] = b.tagName[0] = 0;
    std::memset(b.tableState, 0, sizeof b.tableState);
    std::memset(b.tableBorder, 0, sizeof b.tableBorder);
    b.input = input;
    if (input) {
        std::int32_t length = SeekToEnd(host, input);
        if (length < 0) return false;
        b.inputLength = static_cast<std::uint32_t>(length);
    }
    return true;
}

// Resets what belongs to one document and leaves what runs through the whole conversion, such as
// textOffset, the object counts and the output buffers. Breaks still pending are dropped.
bool ResetDocument(DocumentBuilder& b) {
    b.input = nullptr;
    b.inputLength = 0;
    b.baseUrl[0] = 0;
    // ResetInput keeps the bytes read ahead, but here the input changes, and the old document's
    // bytes must not be taken for the new one's.
    b.aheadFill = 0;
    ResetInput(b);
    ResetStyleStack(*b.styles);
    b.spaceFlag = 1;
    b.breakFlag = 0;
    b.pendingBreaks = 0;
    // A document starts as if after a line feed: BreakLine then asks for nothing, and
    // ParagraphBreak for one feed instead of two.
    b.trailingLineFeeds = 1;
    b.firstLinkPosition = 0;
    b.linkCount = 0;
    b.linkStart = -1;
    b.documentDepth = 0;
    b.documentTextStart = b.textOffset;
    b.pendingAnchorOffset = -1;
    b.tableDepth = 0;
    return true;
}

bool BeginDocument(DocumentBuilder& b, std::uint16_t depth, HostFile* input) {
    ResetDocument(b);
    b.input = input;
    b.baseUrl[0] = 0;
    std::int32_t length = SeekToEnd(*b.host, input);
    if (length < 0) return false;
    b.inputLength = static_cast<std::uint32_t>(length);
    b.documentDepth = depth;
    return true;
}

bool BeginOpenedDocument(DocumentBuilder& b, std::uint16_t depth, HostFile* input) {
    ResetDocument(b);
    b.input = input;
    b.documentDepth = depth;
    const HostIoTable& host = *b.host;
    // With a file of 10000 bytes the read asks for 32768 and gets 10000, which equals the smaller
    // of the two sizes below, so the bytes are kept. Had it got 4000, aheadFill would stay 0 as
    // ResetDocument left it.
    const std::int32_t got = host.read(host.userData, input, static_cast<std::int32_t>(kReadAheadSize), b.ahead);
    const std::int32_t length = SeekToEnd(host, input);
    if (length < 0) return false;
    b.inputLength = static_cast<std::uint32_t>(length);
    b.inputAt = length;
    // Kept only when they are all the read-ahead would hold; a failed or
    // short read is read again where the tokenizer needs it.
    if (got == std::min<std::int32_t>(static_cast<std::int32_t>(kReadAheadSize), length)) {
        b.aheadStart = 0;
        b.aheadFill = static_cast<std::uint32_t>(got);
    }
    return true;
}

// Both ends are measured before a field is changed, so a failed seek leaves the previous
// document's positions and counts intact.
bool StartDocumentLinks(DocumentBuilder& b, std::int32_t entry) {
    std::int32_t links = StreamEnd(b, b.linkStream);
    std::int32_t anchors = StreamEnd(b, b.documentStream);
    if (links < 0 || anchors < 0) return false;
    b.currentDocumentEntry = entry;
    b.firstLinkPosition = links;
    b.linkCount = 0;
    b.firstAnchorPosition = anchors;
    b.anchorCount = 0;
    return true;
}

// Ends the current line if it has text. After "ab" one break becomes pending; after "ab\n", or
// with a break already pending, none is added.
void BreakLine(DocumentBuilder& b) {
    b.spaceFlag = 1;
    if (b.breakFlag) return;
    b.breakFlag = 1;
    if (b.trailingLineFeeds == 0 && b.pendingBreaks == 0) b.pendingBreaks = 1;
}

// Counts each call, whatever came before, so two calls in a row leave an empty line.
void AddLineBreak(DocumentBuilder& b) {
    b.spaceFlag = 1;
    b.breakFlag = 1;
    if (b.pendingBreaks < INT32_MAX) ++b.pendingBreaks;
}

// Tops up to two line feeds, counting those already written: after "ab\n" with nothing pending it
// adds one, after "ab" two.
void ParagraphBreak(DocumentBuilder& b) {
    b.spaceFlag = 1;
    b.breakFlag = 1;
    std::int64_t have = std::int64_t{b.trailingLineFeeds} + b.pendingBreaks;
    if (have < 2) b.pendingBreaks += static_cast<std::int32_t>(2 - have);
}

// Unlike BreakLine this ignores feeds already written, so after "ab\n" it still adds one;
// breakFlag stops a repeat.
void LineBreakOnce(DocumentBuilder& b) {
    b.spaceFlag = 1;
    if (b.breakFlag) return;
    b.breakFlag = 1;
    ++b.pendingBreaks;
}

// Asks for two pending feeds without counting those written: after "ab\n" the text gets three in a
// row, where ParagraphBreak would stop at two.
void BlankLine(DocumentBuilder& b) {
    b.spaceFlag = 1;
    b.breakFlag = 1;
    b.pendingBreaks = std::max(b.pendingBreaks, 2);
}

bool FlushBreaks(DocumentBuilder& b) {
    if (b.pendingBreaks <= 0) return true;
    bool ok = PutChars(b, '\n', static_cast<std::size_t>(b.pendingBreaks));
    b.breakFlag = 0;
    b.pendingBreaks = 0;
    return ok;
}

// The entry applies from the current textOffset on, so it must be written before the text it
// describes is appended.
bool WriteStyleEntry(DocumentBuilder& b, const TextStyle& style) {
    if (!b.styleStream) return true;
    bool ok = b.styleFill + kStyleEntrySize <= kStyleBufferSize || FlushStyleEntries(b);
    EncodeStyleEntry(b.textOffset, style, b.styleBuffer + b.styleFill);
    b.styleFill += kStyleEntrySize;
    return ok;
}

bool FlushStyleEntries(DocumentBuilder& b) { return FlushAppended(b, b.styleStream, b.styleBuffer, b.styleFill); }

// Overwrites the text offset of an anchor already recorded; position is where that field starts,
// either in the waiting buffer or in the stream. After a direct write the stream is taken back to
// its end.
bool MoveAnchor(DocumentBuilder& b, std::int32_t position, std::uint32_t textOffset) {
    if (!b.documentStream) return true;
    std::uint8_t field[4];
    palmdb::SetU32LE(field, textOffset);
    // The page's anchors may still wait to be written.
    if (b.pendingAnchors) return Written(b, b.pendingAnchors->Patch(position, field, sizeof field));
    bool ok = WriteAt(*b.host, b.documentStream, position, field, sizeof field) &&
              SeekToEnd(*b.host, b.documentStream) >= 0;
    return Written(b, ok);
}

// Updates the style from the stack, then writes pending breaks and, if the style changed, its
// entry. The entry normally follows the breaks, so these keep the previous style.
bool EmitStyle(DocumentBuilder& b, TextStyle& style) {
    bool changed = UpdateStyle(*b.styles, style);
    bool ok = true;
    if (b.pendingBreaks > 0) {
        // The breaks must not carry the list item's marker.
        if (changed && style.marker == 0 && b.lastMarker == 1) {
            b.lastMarker = 0;
            ok = WriteStyleEntry(b, style) && ok;
            changed = false;
        }
        // An anchor set right where the breaks go would point at them and not at the text it
        // names. At offset 100 with two breaks pending it is moved to 102.
        if (b.pendingAnchorOffset != -1 && static_cast<std::uint32_t>(b.pendingAnchorOffset) == b.textOffset) {
            ok = MoveAnchor(b, b.pendingAnchorPosition, b.textOffset + static_cast<std::uint32_t>(b.pendingBreaks)) &&
                 ok;
            b.pendingAnchorOffset = -1;
        }
        ok = FlushBreaks(b) && ok;
        if (b.linkStart != -1 && b.linkStart != b.lastImageTextOffset)
            b.linkStart = static_cast<std::int32_t>(b.textOffset);
    }
    if (changed) {
        b.lastMarker = style.marker;
        ok = WriteStyleEntry(b, style) && ok;
    }
    return ok;
}

bool FlushOutput(DocumentBuilder& b) { return FlushAppended(b, b.textStream, b.outputBuffer, b.outputFill); }

// Takes the first n bytes of textBuffer. As that holds 4096 bytes and the output buffer 32768, one
// flush makes enough room.
bool AppendText(DocumentBuilder& b, std::size_t n) {
    bool ok = true;
    if (b.outputFill + n > kOutputBufferSize) ok = FlushOutput(b);
    std::memcpy(b.outputBuffer + b.outputFill, b.textBuffer, n);
    b.outputFill = static_cast<std::uint16_t>(b.outputFill + n);
    b.textOffset += static_cast<std::uint32_t>(n);
    std::size_t feeds = 0;
    while (feeds < n && b.textBuffer[n - 1 - feeds] == '\n') ++feeds;
    // A run made of feeds alone lengthens the row before it; any other run starts the count anew.
    // With n = 0 both sides are 0 and the old count stays.
    if (feeds == n)
        b.trailingLineFeeds = AddSaturated(b.trailingLineFeeds, feeds);
    else
        b.trailingLineFeeds = static_cast<std::uint16_t>(feeds);
    return ok;
}

// Flushes inside the loop, so n may be larger than the output buffer.
bool PutChars(DocumentBuilder& b, std::uint8_t c, std::size_t n) {
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (b.outputFill == kOutputBufferSize) ok = FlushOutput(b) && ok;
        b.outputBuffer[b.outputFill++] = c;
        ++b.textOffset;
    }
    if (n > 0) b.trailingLineFeeds = c == '\n' ? AddSaturated(b.trailingLineFeeds, n) : 0;
    return ok;
}

// Writes the last `pending` bytes of textBuffer and closes the document in the output. The results
// of the single steps are not passed on: a failed write shows in outputFailed, not here.
bool FinishDocumentText(DocumentBuilder& b, TextStyle& style, std::size_t pending) {
    EmitStyle(b, style);
    AppendText(b, pending);
    if (b.trailingLineFeeds == 0) PutChars(b, '\n', 1);
    // The text, style entries and objects wait in their buffers until those
    // are full or read, as a site's pages add only a few kilobytes each.
    AddDocumentEndEntry(b, b.textOffset);
    // A default style at the end offset keeps this document's last style from running on into the
    // next one's text.
    WriteStyleEntry(b, TextStyle{});
    return true;
}

bool FlushObjects(DocumentBuilder& b) {
    if (b.objectFill == 0) return true;
    // objectStreamEnd already includes the waiting bytes, so they belong just before it: with an
    // end of 5000 and 300 waiting, the write goes to 4700.
    bool ok = !b.objectStream ||
              WriteAt(*b.host, b.objectStream, b.objectStreamEnd - b.objectFill, b.objectBuffer, b.objectFill);
    b.objectFill = 0;
    return Written(b, ok);
}

bool AppendDocumentObject(DocumentBuilder& b, const DocumentObject& object) {
    ++b.objectCount;
    if (!b.objectStream) return true;
    std::uint8_t entry[kObjectEntrySize];
    EncodeObject(object, entry);
    return AppendObjectBytes(b, entry, sizeof entry);
}

bool WriteObjectAt(DocumentBuilder& b, std::uint32_t position, const DocumentObject& object) {
    if (!b.objectStream) return true;
    // The entry to replace may still be waiting; flushed later, its old bytes would overwrite the
    // new ones.
    if (!FlushObjects(b)) return false;
    std::uint8_t entry[kObjectEntrySize];
    EncodeObject(object, entry);
    return Written(b, WriteAt(*b.host, b.objectStream, position, entry, sizeof entry));
}

bool AddRuleEntry(DocumentBuilder& b, std::uint32_t textOffset, std::int32_t alignment, std::int32_t noShade,
                  std::int32_t size, std::int32_t width) {
    DocumentObject rule;
    rule.textOffset = textOffset;
    rule.kind = kObjectRule;
    rule.alignment = alignment;
    rule.noShade = noShade;
    rule.size = size;
    rule.ruleWidth = width;
    return AppendDocumentObject(b, rule);
}

bool AddDocumentEndEntry(DocumentBuilder& b, std::uint32_t textOffset) {
    DocumentObject end;
    end.textOffset = textOffset;
    end.kind = kObjectDocumentEnd;
    return AppendDocumentObject(b, end);
}

// Appends the entry and, straight after it, the URL without a terminating null; a reader needs
// sourceLength to find the URL's end. Longer URLs are cut to kUrlSize - 1 bytes.
bool AddImageRefEntry(DocumentBuilder& b, std::uint32_t textOffset, std::int32_t alignment, std::int32_t border,
                      const char* sourceUrl) {
    DocumentObject image;
    image.textOffset = textOffset;
    image.kind = kObjectImageRef;
    image.alignment = alignment;
    image.border = border;
    image.sourceLength = static_cast<std::uint32_t>(std::min<std::size_t>(std::strlen(sourceUrl), kUrlSize - 1));
    ++b.imageRefCount;
    if (!b.objectStream) return true;
    // Taken before the append, while objectStreamEnd is still the position where this entry will
    // start.
    if (b.firstImageRef == -1) b.firstImageRef = static_cast<std::int32_t>(b.objectStreamEnd);
    b.lastImageRef = static_cast<std::int32_t>(b.objectStreamEnd);
    bool ok = AppendDocumentObject(b, image);
    return AppendObjectBytes(b, sourceUrl, image.sourceLength) && ok;
}

bool AddBitmapEntry(DocumentBuilder& b, std::uint16_t width, std::uint16_t height, std::uint16_t imageNumber,
                    std::uint32_t byteCount) {
    if (b.firstBitmapObject == -1) b.firstBitmapObject = static_cast<std::int32_t>(b.objectStreamEnd);
    DocumentObject bitmap;
    bitmap.kind = kObjectBitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.imageNumber = imageNumber;
    bitmap.byteCount = byteCount;
    return AppendDocumentObject(b, bitmap);
}

}  // namespace ebook
