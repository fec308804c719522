#pragma once
// The work list of linked documents and the resolution of links, over the
// document and link streams: documents are found by URL through a hash
// index of their CRCs, anchors through a table sorted by CRC, and names are
// compared as strings only where CRCs collide or a table is incomplete.
#include <cstddef>
#include <cstdint>

#include "DocumentUrlIndex.h"
#include "LinkChains.h"
#include "HostIo.h"
#include "LinkAppendBuffer.h"
#include "LinkStreams.h"

namespace ebook {

constexpr std::uint32_t kMaxWorkListEntries = 32000;
constexpr std::uint32_t kMaxIndexedDocuments = 8000;
constexpr std::uint32_t kMaxLoadedAnchors = 4000;
constexpr std::uint32_t kMaxLinkDepth = 255;  // what a link entry's depth byte holds

struct LinkStore {
    const HostIoTable* host;
    HostFile* documents;
    HostFile* links;
    // When given, new links and anchors wait here; every function below but
    // the two that add them flushes them first.
    LinkAppendBuffer* pendingLinks = nullptr;
    LinkAppendBuffer* pendingAnchors = nullptr;
};

// Writes the links and anchors that wait, if any; false when a stream
// refused them.
bool FlushPendingEntries(const LinkStore& store);

// The conversion's bookkeeping of the work list.
struct WorkListState {
    std::int32_t lastEntry = kNoEntry;
    std::uint32_t entryCount = 0;
    std::uint32_t specialCount = 0;  // "leafton:" documents
    // Kept up to date by AddDocumentEntry when given; without it (or out of
    // step with the list) a search indexes the list first.
    DocumentUrlIndex* index = nullptr;
};

// Appends a document to the work list; a "leafton:" URL is never converted.
bool AddDocumentEntry(const LinkStore& store, WorkListState& list, std::uint16_t depth, const char* url,
                      std::int32_t& position);

// The entry after `current` (the first when it is -1) with its depth and
// URL (kUrlSize bytes); current becomes -1 past the last entry.
bool GetNextDocument(const LinkStore& store, std::int32_t& current, std::uint16_t& depth, char* url);

// The first entry with this URL (compared without regard to case) among
// the first 32000, or -1.
bool FindDocumentEntry(const LinkStore& store, const WorkListState& list, const char* url, std::int32_t& position);

bool SetFrameRedirect(const LinkStore& store, std::int32_t entry, std::int32_t firstFrame);

// Lowers an entry's depth to `depth` when that is smaller.
bool LowerDocumentDepth(const LinkStore& store, std::int32_t entry, std::uint16_t depth);

// Appends an anchor named by the `length` bytes at `name`.
bool AddAnchorEntry(const LinkStore& store, std::uint32_t textOffset, const char* name, std::size_t length,
                    std::int32_t& position);

// Appends a link; an empty fragment is none. A null URL or fragment has
// length 0.
bool AddLinkEntry(const LinkStore& store, std::uint8_t depth, std::uint32_t start, std::uint32_t end,
                  std::uint8_t flags, const char* url, std::size_t urlLength, const char* fragment,
                  std::size_t fragmentLength);

// Records what the conversion of an entry found: its anchors and where its
// text begins; `finished` receives the entry as written.
bool FinishDocumentEntry(const LinkStore& store, std::int32_t entry, std::uint32_t anchorCount,
                         std::int32_t firstAnchor, std::int32_t textStart, DocumentEntry& finished);

// After a document is converted: links into itself are resolved at once,
// the others chained to the entries of the documents they lead to (added
// at depth + 1 when new; none is added once 8000 documents are indexed).
// `document` is the entry as FinishDocumentEntry left it.
bool ResolveLocalLinks(const LinkStore& store, std::int32_t entry, const DocumentEntry& document,
                       std::int32_t firstLink, std::uint32_t linkCount);
bool QueueLinkedDocuments(const LinkStore& store, WorkListState& list, std::uint16_t depth, std::int32_t firstLink,
                          std::uint32_t linkCount);

// The same for document after document: the list's own index serves every
// call; a list without one is indexed once for the queue. The chains of
// links to each document reach the streams with Finish, which must come
// before anything reads them.
class LinkQueue {
public:
    explicit LinkQueue(const LinkStore& store);
    ~LinkQueue();
    LinkQueue(const LinkQueue&) = delete;
    LinkQueue& operator=(const LinkQueue&) = delete;

    bool Queue(WorkListState& list, std::uint16_t depth, std::int32_t firstLink, std::uint32_t linkCount);
    // False when a stream refused the chains.
    bool Finish();

private:
    LinkStore store_;
    struct Memory;
    Memory* memory_;
    // For a list that comes without an index of its own.
    DocumentUrlIndex ownIndex_;
    LinkChains chains_;
};

// The entries still to be given a place: text start -1, in work-list order.
// Visits at most 32000 entries per call; current as for GetNextDocument.
bool NextUnconvertedDocument(const LinkStore& store, std::int32_t& current, DocumentEntry& entry);
bool SetDocumentTextStart(const LinkStore& store, std::int32_t entry, std::int32_t textStart);

// Frame redirects first, then every chained link, by anchor or document
// start. Links to "leafton:" documents are left to their own records.
bool ResolveLinks(const LinkStore& store);

}  // namespace ebook
