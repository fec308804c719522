#pragma once
// The entries of the link and document streams of an HTML conversion: the
// work list of documents with their anchors, and every link. The streams
// are temporary host files; each entry is written field by field,
// little-endian, and followed by its strings without NULs.
#include <cstddef>
#include <cstdint>

#include "EntryFields.h"
#include "HostIo.h"

namespace ebook {

constexpr std::size_t kDocumentEntrySize = 40;
constexpr std::size_t kAnchorEntrySize = 12;
constexpr std::size_t kLinkEntrySize = 32;
constexpr std::int32_t kNoEntry = -1;

// Text start of a document entry besides a text offset.
constexpr std::int32_t kTextNotConverted = -1;
constexpr std::int32_t kTextReaderPage = -2;  // a "leafton:" document

enum LinkFlag : std::uint8_t {
    kLinkResolved = 1,
    kLinkGlobalList = 4,
    kLinkDocumentList = 8,
};
constexpr std::uint32_t kNoTarget = 0xFFFFFFFFu;
constexpr std::uint32_t kNoCrc = 0xFFFFFFFFu;

struct DocumentEntry {
    std::int32_t next = kNoEntry;  // next entry of the work list
    std::uint32_t anchorCount = 0;
    std::int32_t firstAnchor = kNoEntry;
    std::uint32_t linkCount = 0;  // links that lead here
    std::int32_t firstLink = kNoEntry;
    std::int32_t lastLink = kNoEntry;
    std::int32_t textStart = kTextNotConverted;
    std::uint32_t urlCrc = 0;
    std::int32_t frameRedirect = kNoEntry;
    std::uint16_t depth = 0;
    std::uint16_t urlLength = 0;
};

struct AnchorEntry {
    std::uint32_t textOffset = 0;
    std::uint32_t nameCrc = 0;
    std::uint16_t reserved = 0;
    std::uint16_t nameLength = 0;
};

struct LinkEntry {
    std::int32_t next = kNoEntry;  // next link to the same document
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t target = 0;
    std::uint8_t flags = 0;
    std::uint8_t depth = 0;
    std::uint32_t urlCrc = kNoCrc;
    std::uint32_t fragmentCrc = kNoCrc;
    std::uint16_t urlLength = 0;
    std::uint16_t fragmentLength = 0;
};

void EncodeDocumentEntry(const DocumentEntry& entry, std::uint8_t* out);
DocumentEntry DecodeDocumentEntry(const std::uint8_t* in);
// Inline: a site's every anchor and link passes through these, some of
// them several times.
inline void EncodeAnchorEntry(const AnchorEntry& e, std::uint8_t* out) {
    FieldWriter w(out);
    w.U32(e.textOffset);
    w.U32(e.nameCrc);
    w.U16(e.reserved);
    w.U16(e.nameLength);
}

inline AnchorEntry DecodeAnchorEntry(const std::uint8_t* in) {
    FieldReader r(in);
    AnchorEntry e;
    e.textOffset = r.U32();
    e.nameCrc = r.U32();
    e.reserved = r.U16();
    e.nameLength = r.U16();
    return e;
}

inline void EncodeLinkEntry(const LinkEntry& e, std::uint8_t* out) {
    FieldWriter w(out);
    w.I32(e.next);
    w.U32(e.start);
    w.U32(e.end);
    w.U32(e.target);
    w.U8(e.flags);
    w.U8(e.depth);
    w.U16(0);
    w.U32(e.urlCrc);
    w.U32(e.fragmentCrc);
    w.U16(e.urlLength);
    w.U16(e.fragmentLength);
}

inline LinkEntry DecodeLinkEntry(const std::uint8_t* in) {
    FieldReader r(in);
    LinkEntry e;
    e.next = r.I32();
    e.start = r.U32();
    e.end = r.U32();
    e.target = r.U32();
    e.flags = r.U8();
    e.depth = r.U8();
    r.U16();
    e.urlCrc = r.U32();
    e.fragmentCrc = r.U32();
    e.urlLength = r.U16();
    e.fragmentLength = r.U16();
    return e;
}

bool ReadDocumentEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, DocumentEntry& entry);
bool WriteDocumentEntry(const HostIoTable& host, HostFile* stream, std::int64_t position,
                        const DocumentEntry& entry);
bool ReadAnchorEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, AnchorEntry& entry);
bool ReadLinkEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, LinkEntry& entry);
bool WriteLinkEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, const LinkEntry& entry);
// An entry's link count, first and last link: kDocumentLinksSize bytes
// that stand kDocumentLinksAt bytes into a document entry.
constexpr std::size_t kDocumentLinksAt = 12;
constexpr std::size_t kDocumentLinksSize = 12;
void EncodeDocumentLinks(std::uint32_t linkCount, std::int32_t firstLink, std::int32_t lastLink, std::uint8_t* out);
// Rewrites only an entry's `next`, the first field of a link and of a
// document entry alike.
bool WriteNextField(const HostIoTable& host, HostFile* stream, std::int64_t position, std::int32_t next);

// Where the strings of a link entry begin, and where the next entry begins.
inline std::int64_t LinkUrlAt(std::int64_t position) { return position + kLinkEntrySize; }
inline std::int64_t LinkFragmentAt(std::int64_t position, const LinkEntry& entry) {
    return LinkUrlAt(position) + entry.urlLength;
}
inline std::int64_t NextLinkAt(std::int64_t position, const LinkEntry& entry) {
    return LinkFragmentAt(position, entry) + entry.fragmentLength;
}

// Reads `length` bytes at a position (at most 2047; more are not read),
// terminates them and folds ASCII letters to lower case; `read` receives
// how many were taken. The buffer holds 2048 bytes.
bool ReadLowerCaseString(const HostIoTable& host, HostFile* stream, std::int64_t position, std::size_t length,
                         char* buffer, std::size_t& read);

}  // namespace ebook
