/*
 * Moves document, anchor and link entries between memory and the host streams. Writers encode into
 * a stack buffer of the entry's stream size and write it in one call; readers decode only after
 * the read succeeded, so a failed read leaves the caller's entry unchanged. The entry's strings
 * are not handled with it: they are read separately, by position and length.
 */
#include "LinkStreams.h"

#include "HostCalls.h"
#include "Url.h"

namespace ebook {

void EncodeDocumentEntry(const DocumentEntry& e, std::uint8_t* out) {
    FieldWriter w(out);
    w.I32(e.next);
    w.U32(e.anchorCount);
    w.I32(e.firstAnchor);
    EncodeDocumentLinks(e.linkCount, e.firstLink, e.lastLink, out + kDocumentLinksAt);
    // The helper wrote through its own writer, so w still stands at byte 12. Restarting at 12 + 12
    // = 24 leaves room for the last 16 bytes: three 4-byte fields and two 2-byte ones, 40 in all.
    w = FieldWriter(out + kDocumentLinksAt + kDocumentLinksSize);
    w.I32(e.textStart);
    w.U32(e.urlCrc);
    w.I32(e.frameRedirect);
    w.U16(e.depth);
    w.U16(e.urlLength);
}

void EncodeDocumentLinks(std::uint32_t linkCount, std::int32_t firstLink, std::int32_t lastLink, std::uint8_t* out) {
    FieldWriter w(out);
    w.U32(linkCount);
    w.I32(firstLink);
    w.I32(lastLink);
}

// Must read in exactly the order EncodeDocumentEntry writes; the link fields follow at byte 12
// without a jump.
DocumentEntry DecodeDocumentEntry(const std::uint8_t* in) {
    FieldReader r(in);
    DocumentEntry e;
    e.next = r.I32();
    e.anchorCount = r.U32();
    e.firstAnchor = r.I32();
    e.linkCount = r.U32();
    e.firstLink = r.I32();
    e.lastLink = r.I32();
    e.textStart = r.I32();
    e.urlCrc = r.U32();
    e.frameRedirect = r.I32();
    e.depth = r.U16();
    e.urlLength = r.U16();
    return e;
}

bool ReadDocumentEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, DocumentEntry& entry) {
    std::uint8_t bytes[kDocumentEntrySize];
    if (!ReadAt(host, stream, position, bytes, sizeof bytes)) return false;
    entry = DecodeDocumentEntry(bytes);
    return true;
}

bool WriteDocumentEntry(const HostIoTable& host, HostFile* stream, std::int64_t position,
                        const DocumentEntry& entry) {
    std::uint8_t bytes[kDocumentEntrySize];
    EncodeDocumentEntry(entry, bytes);
    return WriteAt(host, stream, position, bytes, sizeof bytes);
}

bool ReadAnchorEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, AnchorEntry& entry) {
    std::uint8_t bytes[kAnchorEntrySize];
    if (!ReadAt(host, stream, position, bytes, sizeof bytes)) return false;
    entry = DecodeAnchorEntry(bytes);
    return true;
}

bool ReadLinkEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, LinkEntry& entry) {
    std::uint8_t bytes[kLinkEntrySize];
    if (!ReadAt(host, stream, position, bytes, sizeof bytes)) return false;
    entry = DecodeLinkEntry(bytes);
    return true;
}

bool WriteLinkEntry(const HostIoTable& host, HostFile* stream, std::int64_t position, const LinkEntry& entry) {
    std::uint8_t bytes[kLinkEntrySize];
    EncodeLinkEntry(entry, bytes);
    return WriteAt(host, stream, position, bytes, sizeof bytes);
}

// `position` is the entry's start; the bytes after the first four stay as they are.
bool WriteNextField(const HostIoTable& host, HostFile* stream, std::int64_t position, std::int32_t next) {
    std::uint8_t bytes[4];
    FieldWriter(bytes).I32(next);
    return WriteAt(host, stream, position, bytes, sizeof bytes);
}

bool ReadLowerCaseString(const HostIoTable& host, HostFile* stream, std::int64_t position, std::size_t length,
                         char* buffer, std::size_t& read) {
    // One byte is kept for the NUL: a length of 3000 gives 2047. `read` is set before the read, so
    // on failure it does not tell how much arrived, and the buffer is not terminated.
    read = length < kUrlSize - 1 ? length : kUrlSize - 1;
    if (!ReadAt(host, stream, position, buffer, read)) return false;
    buffer[read] = '\0';
    for (std::size_t i = 0; i < read; ++i) buffer[i] = LowerAscii(buffer[i]);
    return true;
}

}  // namespace ebook
