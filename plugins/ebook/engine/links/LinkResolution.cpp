#include "LinkResolution.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "BlockReader.h"
#include "DirtyRange.h"
#include "HostCalls.h"
#include "Url.h"

namespace ebook {
namespace {

constexpr std::uint32_t kMaxRedirectSteps = 256;
// The most of a stream that resolution holds in memory at once, for the
// link stream and for one page's anchors alike; past it they are read
// through the host.
constexpr std::int32_t kMaxStreamImageBytes = 4 * 1024 * 1024;

std::uint16_t CutLength(std::size_t length) {
    return static_cast<std::uint16_t>(length < kUrlSize - 1 ? length : kUrlSize - 1);
}

// `count` bytes folded to lower case, and a NUL.
void CopyLowerCase(const std::uint8_t* from, std::size_t count, char* to) {
    for (std::size_t i = 0; i < count; ++i) to[i] = LowerAscii(static_cast<char>(from[i]));
    to[count] = '\0';
}

bool ReadLowerDocumentUrl(const LinkStore& s, std::int32_t position, const DocumentEntry& entry, char* url) {
    std::size_t read = 0;
    return ReadLowerCaseString(*s.host, s.documents, position + kDocumentEntrySize, entry.urlLength, url, read);
}

// AppendEntry's write, apart from it for the bytes it needs.
template <typename Fill>
[[gnu::noinline]] bool AppendNow(const HostIoTable& host, HostFile* stream, std::size_t count,
                                 std::int32_t& position, Fill fill) {
    std::uint8_t bytes[kDocumentEntrySize + 2 * kUrlSize];
    fill(bytes);
    position = SeekToEnd(host, stream);
    return position >= 0 && WriteAll(host, stream, bytes, count);
}

// An entry of `count` bytes in all (its strings, each under kUrlSize bytes,
// included) written by `fill`, appended in one write or left in `pending`
// when given; `position` receives where the entry begins.
template <typename Fill>
bool AppendEntry(const HostIoTable& host, HostFile* stream, LinkAppendBuffer* pending, std::size_t count,
                 std::int32_t& position, Fill fill) {
    if (pending) {
        // Written where it waits: a page adds an anchor or a link every few lines.
        std::uint8_t* to = pending->Claim(count, position);
        if (to) fill(to);
        return to != nullptr;
    }
    return AppendNow(host, stream, count, position, [&fill](std::uint8_t* to) { fill(to); });
}

struct AnchorItem {
    std::uint32_t crc;
    std::int32_t position;
    std::uint32_t textOffset;
};

// Reads `count` anchors stored one after another from `at`, which is left
// just after the last.
bool ReadAnchorItems(BlockReader& reader, std::int64_t& at, std::uint32_t count, AnchorItem* items) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* bytes = reader.At(at, kAnchorEntrySize);
        if (!bytes) return false;
        const AnchorEntry anchor = DecodeAnchorEntry(bytes);
        items[i] = {anchor.nameCrc, static_cast<std::int32_t>(at), anchor.textOffset};
        at += kAnchorEntrySize + anchor.nameLength;
    }
    return true;
}

// The anchors of one document, sorted by CRC; at most 4000 are loaded.
struct AnchorTable {
    AnchorItem items[kMaxLoadedAnchors];
    std::uint32_t loaded;
    std::uint32_t total;
    std::int32_t textStart;
    std::int64_t end;  // just after the last anchor loaded
    char name[kUrlSize];
};

// `anchors` reads the document stream, where the anchors are.
bool LoadAnchorTable(BlockReader& anchors, const DocumentEntry& entry, AnchorTable& table) {
    table.total = entry.anchorCount;
    table.loaded = std::min(entry.anchorCount, kMaxLoadedAnchors);
    table.textStart = entry.textStart;
    table.end = entry.firstAnchor;
    if (!ReadAnchorItems(anchors, table.end, table.loaded, table.items)) return false;
    std::sort(table.items, table.items + table.loaded,
              [](const AnchorItem& a, const AnchorItem& b) { return a.crc < b.crc; });
    return true;
}

// Whether the anchor at `at` has this name (lower case) and CRC.
bool MatchAnchorAt(const LinkStore& s, std::int64_t at, std::uint32_t crc, const char* name, std::size_t length,
                   char* scratch, bool& match, std::uint32_t& textOffset) {
    AnchorEntry anchor;
    if (!ReadAnchorEntry(*s.host, s.documents, at, anchor)) return false;
    textOffset = anchor.textOffset;
    match = false;
    if (anchor.nameCrc != crc || anchor.nameLength != length) return true;
    std::size_t read = 0;
    if (!ReadLowerCaseString(*s.host, s.documents, at + kAnchorEntrySize, anchor.nameLength, scratch, read))
        return false;
    match = std::memcmp(scratch, name, length) == 0;
    return true;
}

// What a document's anchor table leaves out, read for the first link that
// needs it: the anchors past the table, sorted by CRC and then by place (so
// that of several equal names the first still wins), and the bytes of all
// its anchors when they are few enough, so that names are compared in
// memory. Without them every such link read the anchors again, one host
// call each, and a long page with many anchors and links into itself cost
// the product of the two.
class PageAnchors {
public:
    explicit PageAnchors(const HostIoTable& host) : host_(host) {}
    PageAnchors(const PageAnchors&) = delete;
    PageAnchors& operator=(const PageAnchors&) = delete;
    ~PageAnchors() {
        if (items_) host_.free(host_.userData, items_);
        if (image_) host_.free(host_.userData, image_);
    }

    // Forgets the previous document's anchors; the new ones are read when
    // first asked for.
    void Reset(const DocumentEntry& entry, const AnchorTable& table) {
        first_ = entry.firstAnchor;
        from_ = table.end;
        count_ = table.total - table.loaded;
        imageEnd_ = -1;
        ready_ = false;
    }

    // The anchors past the table with this CRC, in the order of the
    // document; false when they could not be read or held.
    bool Find(const LinkStore& s, std::uint32_t crc, const AnchorItem*& first, const AnchorItem*& last) {
        if (!ready_ && !Load(s)) return false;
        const auto run = std::equal_range(items_, items_ + count_, AnchorItem{crc, 0, 0},
                                          [](const AnchorItem& a, const AnchorItem& b) { return a.crc < b.crc; });
        first = run.first;
        last = run.second;
        return true;
    }

    // Whether the anchor at `at` has this name (lower case) and CRC.
    bool Match(const LinkStore& s, std::int64_t at, std::uint32_t crc, const char* name, std::size_t length,
               char* scratch, bool& match, std::uint32_t& textOffset) {
        if (!ready_ && !Load(s)) return false;
        if (imageEnd_ < 0) return MatchAnchorAt(s, at, crc, name, length, scratch, match, textOffset);
        if (at < first_ || at + std::int64_t{kAnchorEntrySize} > imageEnd_) return false;
        const std::uint8_t* bytes = image_ + (at - first_);
        const AnchorEntry anchor = DecodeAnchorEntry(bytes);
        textOffset = anchor.textOffset;
        match = false;
        if (anchor.nameCrc != crc || anchor.nameLength != length) return true;
        if (at + std::int64_t{kAnchorEntrySize} + anchor.nameLength > imageEnd_) return false;
        match = true;
        for (std::size_t i = 0; match && i < length; ++i)
            match = LowerAscii(static_cast<char>(bytes[kAnchorEntrySize + i])) == name[i];
        return true;
    }

private:
    bool Load(const LinkStore& s) {
        std::int64_t end = from_;
        if (count_ > 0) {
            if (!Reserve(items_, capacity_, count_ * static_cast<std::uint64_t>(sizeof(AnchorItem)))) return false;
            BlockReader reader(*s.host, s.documents);
            if (!ReadAnchorItems(reader, end, count_, items_)) return false;
            std::sort(items_, items_ + count_, [](const AnchorItem& a, const AnchorItem& b) {
                return a.crc != b.crc ? a.crc < b.crc : a.position < b.position;
            });
        }
        const std::int64_t bytes = end - first_;
        if (first_ >= 0 && bytes > 0 && bytes <= kMaxStreamImageBytes) {
            if (!Reserve(image_, imageCapacity_, static_cast<std::uint64_t>(bytes)) ||
                !ReadAt(*s.host, s.documents, first_, image_, static_cast<std::size_t>(bytes)))
                return false;
            imageEnd_ = end;
        }
        ready_ = true;
        return true;
    }

    // A block of at least `size` bytes in `block`, kept from one document
    // to the next.
    template <typename T>
    bool Reserve(T*& block, std::uint64_t& capacity, std::uint64_t size) {
        if (size <= capacity) return true;
        if (size > UINT32_MAX) return false;
        if (block) host_.free(host_.userData, block);
        capacity = 0;
        block = static_cast<T*>(host_.allocate(host_.userData, static_cast<std::uint32_t>(size)));
        if (!block) return false;
        capacity = size;
        return true;
    }

    const HostIoTable& host_;
    AnchorItem* items_ = nullptr;
    std::uint64_t capacity_ = 0;
    std::uint32_t count_ = 0;
    std::uint8_t* image_ = nullptr;
    std::uint64_t imageCapacity_ = 0;
    std::int64_t first_ = 0;     // where the document's anchors begin
    std::int64_t from_ = 0;      // just after those in the table
    std::int64_t imageEnd_ = -1;  // just after the last anchor, when the image holds them
    bool ready_ = false;
};

// The link stream in host memory while every link is resolved, when it is
// small enough: a document's links lie all over the stream, and each entry
// read or written would otherwise be a call of the host.
class LinkImage {
public:
    explicit LinkImage(const LinkStore& s) : s_(s) {}
    LinkImage(const LinkImage&) = delete;
    LinkImage& operator=(const LinkImage&) = delete;

    // False when the stream could not be read; a larger stream is left
    // where it is and reached through the host.
    bool Load() {
        length_ = SeekToEnd(*s_.host, s_.links);
        if (length_ < 0) return false;
        if (length_ == 0 || length_ > kMaxStreamImageBytes) return true;
        block_.emplace(*s_.host, static_cast<std::uint32_t>(length_));
        if (!*block_ || !ReadAt(*s_.host, s_.links, 0, block_->as<void>(), static_cast<std::size_t>(length_)))
            return false;
        bytes_ = block_->as<std::uint8_t>();
        return true;
    }
    bool ReadEntry(std::int32_t at, LinkEntry& link) const {
        if (!bytes_) return ReadLinkEntry(*s_.host, s_.links, at, link);
        if (!Holds(at, kLinkEntrySize)) return false;
        link = DecodeLinkEntry(bytes_ + at);
        return true;
    }
    bool WriteEntry(std::int32_t at, const LinkEntry& link) {
        if (!bytes_) return WriteLinkEntry(*s_.host, s_.links, at, link);
        EncodeLinkEntry(link, bytes_ + at);
        dirty_.Add(at, at + std::int64_t{kLinkEntrySize});
        return true;
    }
    // As ReadLowerCaseString does from the stream.
    bool ReadLowerCase(std::int64_t at, std::size_t length, char* buffer, std::size_t& read) const {
        if (!bytes_) return ReadLowerCaseString(*s_.host, s_.links, at, length, buffer, read);
        read = CutLength(length);
        if (!Holds(at, read)) return false;
        CopyLowerCase(bytes_ + at, read, buffer);
        return true;
    }
    // Writes what was changed back to the stream.
    bool Store() {
        if (!bytes_ || dirty_.empty()) return true;
        return WriteAt(*s_.host, s_.links, dirty_.start, bytes_ + dirty_.start,
                       static_cast<std::size_t>(dirty_.end - dirty_.start));
    }

private:
    bool Holds(std::int64_t at, std::size_t size) const {
        return at >= 0 && at + static_cast<std::int64_t>(size) <= length_;
    }

    const LinkStore& s_;
    std::optional<ScopedBlock> block_;
    std::uint8_t* bytes_ = nullptr;
    std::int64_t length_ = 0;
    DirtyRange dirty_;
};

// Sets the link's target and marks it resolved; the caller writes it.
// `readLowerCase` (as ReadLowerCaseString without its host and stream)
// reads the fragment from wherever the caller holds the link stream.
template <typename ReadLowerCase>
bool ResolveFragment(const LinkStore& s, AnchorTable& table, PageAnchors& page, std::int32_t linkAt,
                     LinkEntry& link, ReadLowerCase readLowerCase) {
    bool resolved = false;
    if (link.fragmentLength > 0) {
        char fragment[kUrlSize];
        bool fragmentRead = false;
        std::size_t length = 0;
        auto readFragment = [&] {
            fragmentRead = fragmentRead ||
                           readLowerCase(LinkFragmentAt(linkAt, link), link.fragmentLength, fragment, length);
            return fragmentRead;
        };
        // The first anchor of the run whose name is the fragment's.
        auto matchRun = [&](const AnchorItem* item, const AnchorItem* end) {
            for (; !resolved && item != end; ++item) {
                bool match = false;
                std::uint32_t offset = 0;
                if (!readFragment() || !page.Match(s, item->position, link.fragmentCrc, fragment, length,
                                                   table.name, match, offset))
                    return false;
                if (match) {
                    link.target = offset;
                    resolved = true;
                }
            }
            return true;
        };
        const auto run = std::equal_range(table.items, table.items + table.loaded, AnchorItem{link.fragmentCrc, 0, 0},
                                          [](const AnchorItem& a, const AnchorItem& b) { return a.crc < b.crc; });
        if (run.second - run.first == 1 && table.loaded == table.total) {
            link.target = run.first->textOffset;
            resolved = true;
        }
        if (!matchRun(run.first, run.second)) return false;
        if (!resolved && table.loaded < table.total) {
            const AnchorItem* first = nullptr;
            const AnchorItem* last = nullptr;
            if (!page.Find(s, link.fragmentCrc, first, last) || !matchRun(first, last)) return false;
        }
    }
    if (!resolved) link.target = static_cast<std::uint32_t>(table.textStart);
    link.flags |= kLinkResolved;
    return true;
}

// The list's own index when it is in step with the list, else `fallback`
// made from the list.
bool SyncedIndex(const LinkStore& s, const WorkListState& list, DocumentUrlIndex& fallback, DocumentUrlIndex*& index) {
    index = list.index ? list.index : &fallback;
    return index->entries() == list.entryCount || index->Rebuild(s, list);
}

// Working memory of QueueLinkedDocuments, in one host allocation.
struct QueueScratch {
    char url[kUrlSize];
    char lowerUrl[kUrlSize];
};

// Links find and add documents among the first 8000 of the work list. The
// link's address is taken from the block its entry was read from.
bool AddLinkTarget(const LinkStore& s, WorkListState& list, QueueScratch& w, LinkChains& chains,
                   BlockReader& reader, std::uint16_t depth, std::int32_t linkAt, const LinkEntry& link) {
    const std::size_t length = CutLength(link.urlLength);
    const std::uint8_t* url = reader.At(LinkUrlAt(linkAt), length);
    if (!url) return false;
    CopyLowerCase(url, length, w.lowerUrl);
    std::int32_t target = kNoEntry;
    if (!list.index->Find(s, link.urlCrc, w.lowerUrl, length, kMaxIndexedDocuments, target)) return false;
    if (target == kNoEntry) {
        // Past 8000 documents a new one could not be found again: adding
        // it would have it converted once for every link to it.
        if (list.entryCount >= kMaxIndexedDocuments) return true;
        // The reader was not moved since: the address is still in its block.
        std::memcpy(w.url, url, length);
        w.url[length] = '\0';
        if (!AddDocumentEntry(s, list, depth, w.url, target) || !chains.NoteNewEntry(target, depth)) return false;
    }
    return chains.Chain(target, linkAt, depth);
}

// Walks `count` links stored one after another from `first`; a visit may
// read the strings of its link through the reader.
template <typename Visit>
bool ForEachLink(const LinkStore& s, std::int32_t first, std::uint32_t count, Visit visit) {
    BlockReader reader(*s.host, s.links);
    std::int64_t at = first;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* bytes = reader.At(at, kLinkEntrySize);
        if (!bytes) return false;
        LinkEntry link = DecodeLinkEntry(bytes);
        if (!visit(static_cast<std::int32_t>(at), link, reader)) return false;
        at = NextLinkAt(at, link);
    }
    return reader.WriteBack();
}

// Walks the work list from its first entry.
template <typename Visit>
bool ForEachDocument(const LinkStore& s, Visit visit) {
    const std::int32_t length = SeekToEnd(*s.host, s.documents);
    if (length < 0) return false;
    // Each entry lies further along the stream than the one before it, with
    // the anchors of the pages converted meanwhile in between: one block
    // read serves many entries.
    BlockReader reader(*s.host, s.documents);
    std::int32_t at = length > 0 ? 0 : kNoEntry;
    for (std::uint32_t visited = 0; at != kNoEntry && visited < kMaxWorkListEntries; ++visited) {
        const std::uint8_t* bytes = reader.At(at, kDocumentEntrySize);
        if (!bytes) return false;
        DocumentEntry entry = DecodeDocumentEntry(bytes);
        if (!visit(at, entry)) return false;
        at = entry.next;
    }
    return true;
}

bool FollowRedirects(const LinkStore& s) {
    return ForEachDocument(s, [&](std::int32_t at, DocumentEntry& entry) {
        if (entry.frameRedirect == kNoEntry) return true;
        DocumentEntry last;
        std::int32_t next = entry.frameRedirect;
        for (std::uint32_t step = 0; next != kNoEntry && step < kMaxRedirectSteps; ++step) {
            if (!ReadDocumentEntry(*s.host, s.documents, next, last)) return false;
            next = last.frameRedirect;
        }
        entry.textStart = last.textStart;
        return WriteDocumentEntry(*s.host, s.documents, at, entry);
    });
}

}  // namespace

bool FlushPendingEntries(const LinkStore& s) {
    return (!s.pendingLinks || s.pendingLinks->Flush()) && (!s.pendingAnchors || s.pendingAnchors->Flush());
}

bool AddDocumentEntry(const LinkStore& s, WorkListState& list, std::uint16_t depth, const char* url,
                      std::int32_t& position) {
    if (!FlushPendingEntries(s)) return false;
    const std::size_t length = CutLength(std::strlen(url));
    const bool readerPage = ClassifyUrl(url) == kUrlLeafton;
    DocumentEntry entry;
    entry.textStart = readerPage ? kTextReaderPage : kTextNotConverted;
    entry.depth = depth;
    entry.urlLength = static_cast<std::uint16_t>(length);
    auto fill = [&](std::uint8_t* to) {
        entry.urlCrc = CopyWithLowerCaseCrc32(url, length, to + kDocumentEntrySize);
        EncodeDocumentEntry(entry, to);
    };
    if (!AppendEntry(*s.host, s.documents, nullptr, kDocumentEntrySize + length, position, fill)) return false;
    if (list.lastEntry != kNoEntry && !WriteNextField(*s.host, s.documents, list.lastEntry, position)) return false;
    list.lastEntry = position;
    ++list.entryCount;
    if (readerPage) ++list.specialCount;
    return !list.index || list.index->Add(entry.urlCrc, url, entry.urlLength, position);
}

bool GetNextDocument(const LinkStore& s, std::int32_t& current, std::uint16_t& depth, char* url) {
    if (!FlushPendingEntries(s)) return false;
    std::int32_t next = kNoEntry;
    if (current == kNoEntry) {
        const std::int32_t length = SeekToEnd(*s.host, s.documents);
        if (length < 0) return false;
        next = length > 0 ? 0 : kNoEntry;
    } else {
        DocumentEntry entry;
        if (!ReadDocumentEntry(*s.host, s.documents, current, entry)) return false;
        next = entry.next;
    }
    current = next;
    if (next == kNoEntry) return true;
    // The entry and its URL in one read; the stream may end before the most
    // a URL can take.
    std::uint8_t bytes[kDocumentEntrySize + kUrlSize - 1];
    if (!SeekTo(*s.host, s.documents, next)) return false;
    const std::int32_t got = s.host->read(s.host->userData, s.documents, sizeof bytes, bytes);
    if (got < static_cast<std::int32_t>(kDocumentEntrySize)) return false;
    const DocumentEntry entry = DecodeDocumentEntry(bytes);
    const std::size_t length = CutLength(entry.urlLength);
    if (static_cast<std::size_t>(got) < kDocumentEntrySize + length) return false;
    std::memcpy(url, bytes + kDocumentEntrySize, length);
    url[length] = '\0';
    depth = entry.depth;
    return true;
}

bool FindDocumentEntry(const LinkStore& s, const WorkListState& list, const char* url, std::int32_t& position) {
    position = kNoEntry;
    if (!FlushPendingEntries(s)) return false;
    char lower[kUrlSize];
    const std::size_t length = CutLength(std::strlen(url));
    for (std::size_t i = 0; i < length; ++i) lower[i] = LowerAscii(url[i]);
    DocumentUrlIndex fallback(*s.host);
    DocumentUrlIndex* index = nullptr;
    return SyncedIndex(s, list, fallback, index) &&
           index->Find(s, LowerCaseCrc32(url, length), lower, length, kMaxWorkListEntries, position);
}

bool SetFrameRedirect(const LinkStore& s, std::int32_t entryAt, std::int32_t firstFrame) {
    DocumentEntry entry;
    if (!FlushPendingEntries(s) || !ReadDocumentEntry(*s.host, s.documents, entryAt, entry)) return false;
    entry.frameRedirect = firstFrame;
    return WriteDocumentEntry(*s.host, s.documents, entryAt, entry);
}

bool LowerDocumentDepth(const LinkStore& s, std::int32_t entryAt, std::uint16_t depth) {
    DocumentEntry entry;
    if (!FlushPendingEntries(s) || !ReadDocumentEntry(*s.host, s.documents, entryAt, entry)) return false;
    if (depth >= entry.depth) return true;
    entry.depth = depth;
    return WriteDocumentEntry(*s.host, s.documents, entryAt, entry);
}

bool AddAnchorEntry(const LinkStore& s, std::uint32_t textOffset, const char* name, std::size_t nameLength,
                    std::int32_t& position) {
    const std::size_t length = CutLength(nameLength);
    AnchorEntry anchor;
    anchor.textOffset = textOffset;
    anchor.nameLength = static_cast<std::uint16_t>(length);
    return AppendEntry(*s.host, s.documents, s.pendingAnchors, kAnchorEntrySize + length, position,
                       [&](std::uint8_t* to) {
                           anchor.nameCrc = CopyWithLowerCaseCrc32(name, length, to + kAnchorEntrySize);
                           EncodeAnchorEntry(anchor, to);
                       });
}

bool AddLinkEntry(const LinkStore& s, std::uint8_t depth, std::uint32_t start, std::uint32_t end,
                  std::uint8_t flags, const char* url, std::size_t urlLength, const char* fragment,
                  std::size_t fragmentLength) {
    urlLength = CutLength(urlLength);
    fragmentLength = CutLength(fragmentLength);
    LinkEntry link;
    link.start = start;
    link.end = end;
    link.flags = flags;
    link.depth = depth;
    link.urlLength = static_cast<std::uint16_t>(urlLength);
    link.fragmentLength = static_cast<std::uint16_t>(fragmentLength);
    std::int32_t position = 0;
    return AppendEntry(*s.host, s.links, s.pendingLinks, kLinkEntrySize + urlLength + fragmentLength, position,
                       [&](std::uint8_t* to) {
                           std::uint8_t* strings = to + kLinkEntrySize;
                           if (url) link.urlCrc = CopyWithLowerCaseCrc32(url, urlLength, strings);
                           if (fragmentLength > 0)
                               link.fragmentCrc = CopyWithLowerCaseCrc32(fragment, fragmentLength, strings + urlLength);
                           EncodeLinkEntry(link, to);
                       });
}

bool FinishDocumentEntry(const LinkStore& s, std::int32_t entryAt, std::uint32_t anchorCount,
                         std::int32_t firstAnchor, std::int32_t textStart, DocumentEntry& entry) {
    if (!FlushPendingEntries(s) || !ReadDocumentEntry(*s.host, s.documents, entryAt, entry)) return false;
    entry.anchorCount = anchorCount;
    entry.firstAnchor = firstAnchor;
    entry.textStart = textStart;
    return WriteDocumentEntry(*s.host, s.documents, entryAt, entry);
}

bool ResolveLocalLinks(const LinkStore& s, std::int32_t entryAt, const DocumentEntry& document, std::int32_t firstLink,
                       std::uint32_t linkCount) {
    if (linkCount == 0) return true;
    if (!FlushPendingEntries(s)) return false;
    // Most pages link only elsewhere: the page's own URL, its anchors and
    // the memory for them are fetched for the first link that may lead into
    // the page itself.
    std::optional<ScopedBlock> block;
    AnchorTable* table = nullptr;
    char* documentUrl = nullptr;
    auto fetchPage = [&] {
        if (table) return true;
        if (!block.emplace(*s.host, sizeof(AnchorTable) + kUrlSize)) return false;
        documentUrl = block->as<char>() + sizeof(AnchorTable);
        if (!ReadLowerDocumentUrl(s, entryAt, document, documentUrl)) return false;
        table = block->as<AnchorTable>();
        return true;
    };
    bool anchorsLoaded = false;
    PageAnchors page(*s.host);
    return ForEachLink(s, firstLink, linkCount, [&](std::int32_t at, LinkEntry& link, BlockReader& reader) {
        bool local = link.urlLength == 0;
        if (!local && link.urlCrc == document.urlCrc && link.urlLength == document.urlLength) {
            if (!fetchPage()) return false;
            // Taken from the block the entry came from: a link's strings are
            // never rewritten, only its entry.
            const std::size_t length = CutLength(link.urlLength);
            const std::uint8_t* url = reader.At(LinkUrlAt(at), length);
            if (!url) return false;
            CopyLowerCase(url, length, table->name);
            local = std::memcmp(table->name, documentUrl, length) == 0;
        }
        if (!local) return true;
        if (!fetchPage()) return false;
        if (!anchorsLoaded) {
            BlockReader anchors(*s.host, s.documents);
            if (!LoadAnchorTable(anchors, document, *table)) return false;
            page.Reset(document, *table);
            anchorsLoaded = true;
        }
        std::uint8_t bytes[kLinkEntrySize];
        // The fragment follows the entry in the reader's block.
        auto readLowerCase = [&](std::int64_t from, std::size_t length, char* buffer, std::size_t& read) {
            read = CutLength(length);
            const std::uint8_t* text = reader.At(from, read);
            if (text) CopyLowerCase(text, read, buffer);
            return text != nullptr;
        };
        if (!ResolveFragment(s, *table, page, at, link, readLowerCase)) return false;
        EncodeLinkEntry(link, bytes);
        return reader.Patch(at, bytes, sizeof bytes);
    });
}

bool QueueLinkedDocuments(const LinkStore& s, WorkListState& list, std::uint16_t depth, std::int32_t firstLink,
                          std::uint32_t linkCount) {
    LinkQueue queue(s);
    return queue.Queue(list, depth, firstLink, linkCount) && queue.Finish();
}

struct LinkQueue::Memory : QueueScratch {};

LinkQueue::LinkQueue(const LinkStore& store)
    : store_(store),
      memory_(static_cast<Memory*>(store.host->allocate(store.host->userData, sizeof(Memory)))),
      ownIndex_(*store.host),
      chains_(*store.host, store.documents, store.links) {}

LinkQueue::~LinkQueue() {
    if (memory_) store_.host->free(store_.host->userData, memory_);
}

bool LinkQueue::Queue(WorkListState& list, std::uint16_t depth, std::int32_t firstLink, std::uint32_t linkCount) {
    if (linkCount == 0) return true;
    if (!memory_ || !FlushPendingEntries(store_)) return false;
    DocumentUrlIndex* const given = list.index;
    if (!SyncedIndex(store_, list, ownIndex_, list.index)) {
        list.index = given;
        return false;
    }
    const std::uint16_t targetDepth = depth < 0xFFFF ? static_cast<std::uint16_t>(depth + 1) : depth;
    const bool ok =
        ForEachLink(store_, firstLink, linkCount, [&](std::int32_t at, const LinkEntry& link, BlockReader& reader) {
            return (link.flags & kLinkResolved) ||
                   AddLinkTarget(store_, list, *memory_, chains_, reader, targetDepth, at, link);
        });
    list.index = given;
    return ok;
}

bool LinkQueue::Finish() { return FlushPendingEntries(store_) && chains_.Write(); }

bool NextUnconvertedDocument(const LinkStore& s, std::int32_t& current, DocumentEntry& entry) {
    if (!FlushPendingEntries(s)) return false;
    const std::int32_t length = SeekToEnd(*s.host, s.documents);
    if (length < 0) return false;
    std::int32_t at = length > 0 ? 0 : kNoEntry;
    // Mostly every page was converted, and the walk passes the whole list:
    // its entries are read a block at a time.
    BlockReader reader(*s.host, s.documents);
    auto read = [&](std::int32_t position) {
        const std::uint8_t* bytes = reader.At(position, kDocumentEntrySize);
        if (bytes) entry = DecodeDocumentEntry(bytes);
        return bytes != nullptr;
    };
    if (current != kNoEntry) {
        if (!read(current)) return false;
        at = entry.next;
    }
    for (std::uint32_t visited = 0; at != kNoEntry && visited < kMaxWorkListEntries; ++visited) {
        if (!read(at)) return false;
        if (entry.textStart == kTextNotConverted) {
            current = at;
            return true;
        }
        at = entry.next;
    }
    current = kNoEntry;
    return true;
}

bool SetDocumentTextStart(const LinkStore& s, std::int32_t entryAt, std::int32_t textStart) {
    DocumentEntry entry;
    if (!FlushPendingEntries(s) || !ReadDocumentEntry(*s.host, s.documents, entryAt, entry)) return false;
    entry.textStart = textStart;
    return WriteDocumentEntry(*s.host, s.documents, entryAt, entry);
}

bool ResolveLinks(const LinkStore& s) {
    if (!FlushPendingEntries(s) || !FollowRedirects(s)) return false;
    ScopedBlock block(*s.host, sizeof(AnchorTable));
    if (!block) return false;
    AnchorTable& table = *block.as<AnchorTable>();
    PageAnchors page(*s.host);
    // The anchors of one page lie together, and mostly just after those of
    // the page converted before it.
    BlockReader anchors(*s.host, s.documents);
    LinkImage image(s);
    auto readLowerCase = [&image](std::int64_t at, std::size_t length, char* buffer, std::size_t& read) {
        return image.ReadLowerCase(at, length, buffer, read);
    };
    return image.Load() && ForEachDocument(s, [&](std::int32_t, const DocumentEntry& entry) {
        if (entry.linkCount == 0 || entry.textStart == kTextReaderPage) return true;
        if (!LoadAnchorTable(anchors, entry, table)) return false;
        page.Reset(entry, table);
        std::int32_t linkAt = entry.firstLink;
        for (std::uint32_t i = 0; i < entry.linkCount && linkAt != kNoEntry; ++i) {
            LinkEntry link;
            if (!image.ReadEntry(linkAt, link) || !ResolveFragment(s, table, page, linkAt, link, readLowerCase) ||
                !image.WriteEntry(linkAt, link))
                return false;
            linkAt = link.next;
        }
        return true;
    }) && image.Store();
}

}  // namespace ebook
