#pragma once
// The state of one HTML conversion, in one host allocation: the tokenizer's
// input, the element handlers' bookkeeping, the hyperlink and image state,
// and the output side that turns the handlers' requests into the text,
// style and object streams.
#include <cstddef>
#include <cstdint>

#include "ConversionRequest.h"
#include "DocumentStreams.h"
#include "HostIo.h"
#include "HtmlSteps.h"
#include "HtmlVocabulary.h"
#include "StyleStack.h"
#include "Url.h"

namespace ebook {

class DocumentUrlIndex;
class LinkAppendBuffer;

constexpr std::size_t kWindowSize = 1024;
constexpr std::size_t kTitleSize = 256;
constexpr std::size_t kTextBufferSize = 4096;
// The input is read from the host this much at a time, and the text, style
// entries and objects wait this long for their writes: each read or write of
// the host is a system call. These buffers are host allocations of their own.
constexpr std::size_t kReadAheadSize = 32 * 1024;
constexpr std::size_t kOutputBufferSize = 32 * 1024;
constexpr std::size_t kStyleBufferSize = 1024 * kStyleEntrySize;
constexpr std::size_t kObjectBufferSize = 32 * 1024;  // at least an entry and the longest URL
constexpr std::size_t kTagNameSize = 32;
constexpr std::size_t kAttributeStoreSize = 4096;
// Room past the window and the attribute store for a fixed copy of a short
// name, which reads and writes this many bytes whatever the name's length.
constexpr std::size_t kShortNameCopy = 16;
constexpr int kMaxAttributes = 32;
constexpr int kTrackedTables = 16;

// The tokenizer's report of progress: a percentage of the input read. A
// nonzero answer cancels and is kept as the builder's progress result.
using HtmlProgress = int (*)(void* user, std::int32_t percent);

struct AttributePair {
    const char* name;   // never null: an absent value is ""
    const char* value;
    int id = kAttrUnknown;  // the name looked up once, when the tag is read
    std::uint32_t valueLength = 0;  // as a C string
};

enum TableState : std::uint8_t { kTableStarted = 0, kRowStarted = 1, kInCell = 2, kTableEnded = 3 };

struct DocumentBuilder {
    const HostIoTable* host = nullptr;
    const HtmlSteps* steps = nullptr;

    // Input (the tokenizer).
    HostFile* input = nullptr;
    std::uint32_t inputLength = 0;
    std::uint32_t windowStart = 0;
    // Where the input file stands after the tokenizer's last read, -1 when
    // unknown: reading on from there needs no seek.
    std::int64_t inputAt = -1;
    const std::uint8_t* stringSource = nullptr;
    std::uint32_t stringLength = 0;
    std::uint32_t stringOffset = 0;
    std::int32_t readIndex = 0;
    std::int32_t windowFill = 0;
    // The tag reader puts a stop after the loaded bytes.
    std::uint8_t window[kWindowSize + kShortNameCopy];
    std::uint32_t aheadStart = 0;
    std::uint32_t aheadFill = 0;
    std::uint8_t* ahead = nullptr;  // kReadAheadSize bytes
    // A failed seek or read ends the input; kept so the conversion fails.
    bool inputFailed = false;

    std::int32_t lastMarker = 0;
    HtmlProgress progress = nullptr;
    void* progressUser = nullptr;
    std::int32_t progressResult = 0;
    OptionBlock options;
    char title[kTitleSize];
    char baseUrl[kUrlSize];
    char documentUrl[kUrlSize];
    char* savedFromUrl = nullptr;  // a host allocation or none

    HostFile* styleStream = nullptr;
    // Style entries wait here and reach the stream in one write per buffer:
    // a page changes style every few words.
    std::uint8_t* styleBuffer = nullptr;  // kStyleBufferSize bytes
    std::uint32_t styleFill = 0;
    StyleStack* styles = nullptr;  // a host allocation of its own
    std::int32_t spaceFlag = 1;
    std::int32_t breakFlag = 0;
    std::int32_t pendingBreaks = 0;
    std::uint16_t trailingLineFeeds = 1;

    // Hyperlinks.
    HostFile* linkStream = nullptr;
    std::int32_t firstLinkPosition = 0;
    std::uint32_t linkCount = 0;
    char linkUrl[kUrlSize];
    std::int32_t linkStart = -1;
    std::uint16_t documentDepth = 0;
    HostFile* documentStream = nullptr;
    std::int32_t currentDocumentEntry = -1;
    std::int32_t firstAnchorPosition = 0;
    std::uint32_t anchorCount = 0;
    std::uint32_t documentTextStart = 0;
    std::int32_t lastDocumentEntry = -1;
    std::uint32_t documentEntryCount = 0;
    // The work list's index while its documents are converted; not owned.
    DocumentUrlIndex* documentIndex = nullptr;
    // Where new links and anchors wait while the work list's documents are
    // converted; not owned. Without them each is written at once.
    LinkAppendBuffer* pendingLinks = nullptr;
    LinkAppendBuffer* pendingAnchors = nullptr;
    std::uint32_t documentsConverted = 0;
    std::int32_t pendingAnchorOffset = -1;
    std::int32_t pendingAnchorPosition = 0;

    // Objects.
    HostFile* objectStream = nullptr;
    // Entries and their URLs are appended here and reach the stream in one
    // write per buffer; the last objectFill bytes before objectStreamEnd.
    std::uint8_t* objectBuffer = nullptr;  // kObjectBufferSize bytes
    std::uint32_t objectFill = 0;
    std::uint32_t objectStreamEnd = 0;
    std::uint32_t objectCount = 0;
    std::uint32_t imageRefCount = 0;
    std::int32_t firstImageRef = -1;
    std::int32_t lastImageRef = 0;

    std::uint16_t tableDepth = 0;
    std::uint8_t tableState[kTrackedTables];
    std::uint8_t tableBorder[kTrackedTables];

    // Text.
    HostFile* textStream = nullptr;
    std::uint32_t textOffset = 0;
    std::uint8_t textBuffer[kTextBufferSize];
    std::uint8_t* outputBuffer = nullptr;  // kOutputBufferSize bytes
    std::uint16_t outputFill = 0;
    // A failed write of text, a style or an object; kept so the conversion fails.
    bool outputFailed = false;

    // The last tag read.
    char tagName[kTagNameSize];
    std::int32_t attributeCount = 0;
    std::int32_t storeFill = 0;
    char attributeStore[kAttributeStoreSize + kShortNameCopy];
    AttributePair attributes[kMaxAttributes];

    std::uint32_t globalCount = 0;
    std::uint32_t documentListCount = 0;
    std::uint32_t specialCount = 0;
    std::uint16_t imageCount = 0;
    std::int32_t firstBitmapObject = -1;
    std::int32_t lastImageTextOffset = -1;
};

// Allocates the builder and its style stack through the host; none when
// either allocation fails.
DocumentBuilder* CreateBuilder(const HostIoTable& host);
void FreeBuilder(const HostIoTable& host, DocumentBuilder* builder);
// The start state; with an input its length is taken by seeking to its end.
bool InitBuilder(DocumentBuilder& b, const HostIoTable& host, HostFile* input);
// The input read from its start again; what was read ahead of it is kept.
void ResetInput(DocumentBuilder& b);
bool ResetDocument(DocumentBuilder& b);
bool BeginDocument(DocumentBuilder& b, std::uint16_t depth, HostFile* input);
// The same for an input opened just now, which stands at its start: its
// first bytes are read ahead before it is measured, so that no seek has to
// come back to them.
bool BeginOpenedDocument(DocumentBuilder& b, std::uint16_t depth, HostFile* input);
// The link and anchor positions of the document about to be converted.
bool StartDocumentLinks(DocumentBuilder& b, std::int32_t entry);

// Owns a builder for one scope.
class ScopedBuilder {
public:
    explicit ScopedBuilder(const HostIoTable& host) : host_(&host), builder_(CreateBuilder(host)) {}
    ScopedBuilder(const ScopedBuilder&) = delete;
    ScopedBuilder& operator=(const ScopedBuilder&) = delete;
    ~ScopedBuilder() { FreeBuilder(*host_, builder_); }
    DocumentBuilder* get() const { return builder_; }

private:
    const HostIoTable* host_;
    DocumentBuilder* builder_;
};

// Line breaks are collected and written before the next text.
void BreakLine(DocumentBuilder& b);
void AddLineBreak(DocumentBuilder& b);
void ParagraphBreak(DocumentBuilder& b);
void LineBreakOnce(DocumentBuilder& b);
void BlankLine(DocumentBuilder& b);
bool FlushBreaks(DocumentBuilder& b);

// Before every run of text: the pending breaks and a style entry when the
// computed style changed.
bool EmitStyle(DocumentBuilder& b, TextStyle& style);
bool WriteStyleEntry(DocumentBuilder& b, const TextStyle& style);
// The waiting style entries written; before the style stream is read.
bool FlushStyleEntries(DocumentBuilder& b);
bool AppendText(DocumentBuilder& b, std::size_t n);
bool PutChars(DocumentBuilder& b, std::uint8_t c, std::size_t n);
bool FlushOutput(DocumentBuilder& b);
bool FinishDocumentText(DocumentBuilder& b, TextStyle& style, std::size_t pending);
bool MoveAnchor(DocumentBuilder& b, std::int32_t position, std::uint32_t textOffset);

bool AppendDocumentObject(DocumentBuilder& b, const DocumentObject& object);
// The waiting objects written; before the object stream is read or
// written anywhere else.
bool FlushObjects(DocumentBuilder& b);
bool WriteObjectAt(DocumentBuilder& b, std::uint32_t position, const DocumentObject& object);
bool AddRuleEntry(DocumentBuilder& b, std::uint32_t textOffset, std::int32_t alignment, std::int32_t noShade,
                  std::int32_t size, std::int32_t width);
bool AddDocumentEndEntry(DocumentBuilder& b, std::uint32_t textOffset);
bool AddImageRefEntry(DocumentBuilder& b, std::uint32_t textOffset, std::int32_t alignment, std::int32_t border,
                      const char* sourceUrl);
bool AddBitmapEntry(DocumentBuilder& b, std::uint16_t width, std::uint16_t height, std::uint16_t imageNumber,
                    std::uint32_t byteCount);

}  // namespace ebook
