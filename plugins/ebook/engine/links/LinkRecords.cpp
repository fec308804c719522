/*
 * Turns the link stream and the work list into finished records: names of reader pages with their
 * fragments, hyperlink records, and the two link lists. WriteSpecialLinkNames also edits the link
 * stream. It gives links to reader pages a target and the resolved flag, so it has to run before
 * the other two writers, which pass over unresolved links. Those two read the link stream in
 * stored order and leave it unchanged. Counts of records and presence flags are set to 0 at the
 * start and filled in only after the writes they stand for succeeded.
 */
#include "LinkRecords.h"

#include <cstring>

#include "BlockReader.h"
#include "HostCalls.h"
#include "LinkStreams.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

constexpr std::size_t kNameHeaderSize = 8;
// A name's length is stored in one byte.
constexpr std::size_t kMaxNameLength = 255;
// Must be at least 256, a length byte and 255 characters, so that any name fits an empty record.
constexpr std::uint32_t kMaxSpecialNameBytes = 4096;
constexpr std::uint32_t kMaxReaderPages = 1024;  // the page number has 10 bits
// The name index takes bits 10 to 23 of a target, 14 bits with a maximum of 16383. A larger index
// would run into the 0xFF in the top byte.
constexpr std::uint32_t kMaxSpecialNames = 16382;
constexpr std::uint32_t kReaderPageTarget = 0xFF000000u;
constexpr std::uint32_t kMaxLinksPerRecord = 256;
constexpr std::uint32_t kMaxSegment = 255;
constexpr std::uint32_t kFillerStep = 65536;
constexpr std::uint32_t kMaxListNames = 1024;
constexpr std::uint32_t kMaxListNameBytes = 32000;
// The work list never holds more entries than the conversion visits.
constexpr std::uint32_t kMaxWorkListVisits = 32000;

void PutNameHeader(std::uint8_t* at, std::uint32_t count, std::uint32_t nameBytes) {
    palmdb::SetU16BE(at, kNameHeaderSize);
    palmdb::SetU16BE(at + 2, 0);
    palmdb::SetU16BE(at + 4, count);
    palmdb::SetU16BE(at + 6, nameBytes);
}

// A fragment of a link, cut to what a record can name.
bool ReadFragment(const HostIoTable& host, HostFile* links, std::int64_t position, const LinkEntry& link,
                  std::uint8_t* out, std::size_t& length) {
    // A longer fragment keeps its first 255 bytes, so two that differ only after that become the
    // same name. `out` must hold 255 bytes and gets no NUL.
    length = link.fragmentLength < kMaxNameLength ? link.fragmentLength : kMaxNameLength;
    return ReadAt(host, links, LinkFragmentAt(position, link), out, length);
}

// The names of the reader's pages and of the fragments that link into
// them, numbered from 1 across the group's records.
class SpecialNames {
public:
    // The caller keeps both blocks: `record` holds a header and 4096 bytes of names, `scratch`
    // 4096 bytes.
    SpecialNames(const RecordSink& sink, std::uint8_t* record, std::uint8_t* scratch)
        : sink_(sink), host_(*sink.host), data_(sink.data), record_(record), scratch_(scratch) {}

    bool Begin() {
        // Find reads the flushed records back from here on, so this comes before the first Append,
        // and nothing else may append to the data stream until the group is done.
        groupStart_ = SeekToEnd(host_, data_);
        return groupStart_ >= 0;
    }
    std::uint32_t names() const { return names_; }
    std::uint32_t records() const { return records_; }

    // Stores a length byte and the name without a NUL; afterwards names() is the new name's index.
    // A name is never split: with 4000 bytes pending, one of 100 would make 4101, so the record is
    // flushed and the name opens the next one.
    bool Append(const std::uint8_t* name, std::size_t length) {
        if (bytes_ + 1 + length > kMaxSpecialNameBytes && !Flush()) return false;
        std::uint8_t* at = record_ + kNameHeaderSize + bytes_;
        at[0] = static_cast<std::uint8_t>(length);
        std::memcpy(at + 1, name, length);
        bytes_ += static_cast<std::uint32_t>(1 + length);
        ++count_;
        ++names_;
        return true;
    }

    // The index of an equal name written so far, 0 when there is none.
    bool Find(const std::uint8_t* name, std::size_t length, std::uint32_t& index) {
        index = 0;
        // Counts names in the order they were appended, flushed records first and then the pending
        // one, which gives the same numbers as names_ gave them.
        std::uint32_t number = 0;
        for (std::int64_t at = groupStart_; at < flushedEnd(); ) {
            std::uint8_t header[kNameHeaderSize];
            if (!ReadAt(host_, data_, at, header, sizeof header)) return false;
            const std::uint32_t bytes = palmdb::GetU16BE(header + 6);
            // The size comes from the stream, so it is checked against the scratch block before
            // the names are read into it.
            if (bytes > kMaxSpecialNameBytes || !ReadExact(host_, data_, scratch_, bytes)) return false;
            if (FindIn(scratch_, bytes, name, length, number, index)) return true;
            at += kNameHeaderSize + bytes;
        }
        // The newest names are still only in memory. The result can be ignored, since index stays
        // 0 without a match.
        FindIn(record_ + kNameHeaderSize, bytes_, name, length, number, index);
        return true;
    }

    // Has to be called once more after the last Append. An empty buffer writes no record, and
    // names_ is kept so that indexes run on into the next record.
    bool Flush() {
        if (count_ == 0) return true;
        PutNameHeader(record_, count_, bytes_);
        if (!RegisterRecord(sink_, record_, kNameHeaderSize + bytes_)) return false;
        // Must grow by exactly the bytes registered, or Find would look for the next header in the
        // wrong place.
        flushed_ += kNameHeaderSize + bytes_;
        ++records_;
        count_ = 0;
        bytes_ = 0;
        return true;
    }

private:
    std::int64_t flushedEnd() const { return groupStart_ + flushed_; }

    // `number` is carried from one record to the next by the caller. The comparison is exact, case
    // included, and the bounds test keeps it inside `bytes` even if a length byte points past the
    // end.
    static bool FindIn(const std::uint8_t* names, std::uint32_t bytes, const std::uint8_t* name, std::size_t length,
                       std::uint32_t& number, std::uint32_t& index) {
        for (std::uint32_t at = 0; at < bytes; at += 1 + names[at]) {
            ++number;
            if (names[at] == length && at + 1 + length <= bytes && std::memcmp(names + at + 1, name, length) == 0) {
                index = number;
                return true;
            }
        }
        return false;
    }

    const RecordSink& sink_;
    const HostIoTable& host_;
    HostFile* data_;
    std::uint8_t* record_;
    std::uint8_t* scratch_;
    std::int64_t groupStart_ = 0;
    std::int64_t flushed_ = 0;
    // bytes_ (without the header) and count_ describe the pending record and return to 0 at each
    // flush; names_ and records_ cover the whole group.
    std::uint32_t bytes_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t names_ = 0;
    std::uint32_t records_ = 0;
};

// Walks the work list from its first entry.
class WorkList {
public:
    WorkList(const HostIoTable& host, HostFile* documents) : host_(host), documents_(documents) {}
    // An empty stream is a success with nothing to walk. Without this call Next reports the end at
    // once.
    bool Start() {
        const std::int32_t length = SeekToEnd(host_, documents_);
        next_ = length > 0 ? 0 : kNoEntry;
        return length >= 0;
    }
    // False at the end of the list or on a failed read (see failed()).
    bool Next(std::int32_t& position, DocumentEntry& entry) {
        // The visit limit ends the walk even if the entries form a loop. Reaching it looks like
        // the end of the list, not like a failure.
        if (next_ == kNoEntry || visits_++ >= kMaxWorkListVisits) return false;
        position = next_;
        if (!ReadDocumentEntry(host_, documents_, position, entry)) {
            failed_ = true;
            return false;
        }
        next_ = entry.next;
        return true;
    }
    bool failed() const { return failed_; }

private:
    const HostIoTable& host_;
    HostFile* documents_;
    std::int32_t next_ = kNoEntry;
    std::uint32_t visits_ = 0;
    bool failed_ = false;
};

// Runs before any fragment is named, and appends equal names again, so that reader page p, counted
// from 0, has name index p + 1.
bool NameReaderPages(const HostIoTable& host, HostFile* documents, SpecialNames& names) {
    WorkList list(host, documents);
    if (!list.Start()) return false;
    std::int32_t position = 0;
    DocumentEntry entry;
    while (names.names() < kMaxReaderPages && list.Next(position, entry)) {
        if (entry.textStart != kTextReaderPage) continue;
        constexpr std::size_t kPrefixLength = 8;  // "leafton:"
        std::uint8_t name[kMaxNameLength];
        // An address of 12 bytes leaves a name of 4. One with nothing after the prefix still adds
        // an empty name, which keeps names and page numbers in step.
        std::size_t length = entry.urlLength > kPrefixLength ? entry.urlLength - kPrefixLength : 0;
        if (length > kMaxNameLength) length = kMaxNameLength;
        if (!ReadAt(host, documents, position + kDocumentEntrySize + kPrefixLength, name, length) ||
            !names.Append(name, length))
            return false;
    }
    return !list.failed();
}

// Walks the work list again in the same order, so the page numbers agree with NameReaderPages, and
// follows each reader page's chain of links through `next`.
bool ResolveLinksToReaderPages(const HostIoTable& host, HostFile* documents, HostFile* links, SpecialNames& names) {
    WorkList list(host, documents);
    if (!list.Start()) return false;
    std::int32_t position = 0;
    DocumentEntry entry;
    for (std::uint32_t page = 0; list.Next(position, entry);) {
        if (entry.textStart != kTextReaderPage) continue;
        const std::uint32_t number = page++;
        if (number >= kMaxReaderPages) continue;
        std::int32_t linkAt = entry.firstLink;
        // linkCount bounds the walk should the chain loop. Once the names are used up, the
        // remaining links stay unresolved, even those that need no new name.
        for (std::uint32_t i = 0; i < entry.linkCount && linkAt != kNoEntry && names.names() < kMaxSpecialNames;
             ++i) {
            LinkEntry link;
            std::uint8_t fragment[kMaxNameLength];
            std::size_t length = 0;
            if (!ReadLinkEntry(host, links, linkAt, link) || !ReadFragment(host, links, linkAt, link, fragment, length))
                return false;
            // Names count from 1, so 0 is free to mean a link without a fragment.
            std::uint32_t index = 0;
            if (length > 0) {
                if (!names.Find(fragment, length, index)) return false;
                // Links with the same fragment share one name, and a fragment equal to a page's
                // name uses that page's index.
                if (index == 0) {
                    if (!names.Append(fragment, length)) return false;
                    index = names.names();
                }
            }
            // Name index 5 on page 3 gives 0xFF000000 | 0x1400 | 3 = 0xFF001403.
            link.target = kReaderPageTarget | (index << 10) | number;
            link.flags |= kLinkResolved;
            if (!WriteLinkEntry(host, links, linkAt, link)) return false;
            linkAt = link.next;
        }
    }
    return !list.failed();
}

// One link record being filled: segments of text that lead to a target.
class LinkRecordBuilder {
public:
    explicit LinkRecordBuilder(const RecordSink& sink) : sink_(sink) {}

    std::uint32_t records() const { return records_; }

    bool AddLink(std::uint32_t start, std::uint32_t end, std::uint32_t target) {
        // An empty or inverted range covers no text.
        if (end <= start) return true;
        // A reader rebuilds the high halves of the positions by counting
        // wrap-arounds, so no two segments may lie a full wrap apart.
        if (count_ > 0) {
            // With the last start at 1000 and a new one at 140000, empty runs go in at 66536 and
            // 132072. The sum is taken in 64 bits so that it can't wrap near the top of the range.
            while (std::uint64_t{start} > std::uint64_t{lastStart_} + kFillerStep)
                if (!AddRun(lastStart_ + kFillerStep, 0, 0)) return false;
        }
        for (std::uint32_t at = start; at < end;) {
            // A length has one byte in the record. A link of 600 bytes at 1000 becomes runs at
            // 1000 and 1255 of 255 bytes and one at 1510 of 90, all with the same target.
            const std::uint32_t length = end - at < kMaxSegment ? end - at : kMaxSegment;
            if (!AddRun(at, length, target)) return false;
            at += length;
        }
        return true;
    }

    // Writes the arrays one after another, not link by link: starts, the low half of the end,
    // lengths, a zero byte per link, then targets. The record takes 8 + 8 * count_ bytes, 32 for
    // three links.
    bool Flush() {
        if (count_ == 0) return true;
        std::uint8_t bytes[8 + 8 * kMaxLinksPerRecord];
        std::uint8_t* at = bytes;
        palmdb::SetU16BE(at, firstHi_);
        palmdb::SetU16BE(at + 2, end_ >> 16);
        palmdb::SetU16BE(at + 4, count_);
        at += 6;
        for (std::uint32_t i = 0; i < count_; ++i, at += 2) palmdb::SetU16BE(at, starts_[i]);
        palmdb::SetU16BE(at, end_ & 0xFFFF);
        at += 2;
        for (std::uint32_t i = 0; i < count_; ++i) *at++ = lengths_[i];
        for (std::uint32_t i = 0; i < count_; ++i) *at++ = 0;
        for (std::uint32_t i = 0; i < count_; ++i, at += 4) palmdb::SetU32BE(at, targets_[i]);
        if (!RegisterRecord(sink_, bytes, static_cast<std::size_t>(at - bytes))) return false;
        ++records_;
        // lastStart_ is kept, because AddLink may still be adding filler runs when a full record
        // is flushed.
        count_ = 0;
        return true;
    }

private:
    // A record is flushed as soon as it is full, so there is room for one run on entry. After a
    // failed flush the arrays are still full, so callers must stop on false.
    bool AddRun(std::uint32_t start, std::uint32_t length, std::uint32_t target) {
        // Only the first start's high half is kept: 0x12345 is stored as 1 here and 0x2345 in
        // starts_.
        if (count_ == 0) firstHi_ = start >> 16;
        starts_[count_] = static_cast<std::uint16_t>(start);
        lengths_[count_] = static_cast<std::uint8_t>(length);
        targets_[count_] = target;
        ++count_;
        end_ = start + length;
        lastStart_ = start;
        return count_ < kMaxLinksPerRecord || Flush();
    }

    const RecordSink& sink_;
    std::uint32_t firstHi_ = 0;
    std::uint32_t end_ = 0;
    std::uint32_t lastStart_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t records_ = 0;
    std::uint16_t starts_[kMaxLinksPerRecord] = {};
    std::uint8_t lengths_[kMaxLinksPerRecord] = {};
    std::uint32_t targets_[kMaxLinksPerRecord] = {};
};

// Both passes of WriteLinkList use this same test, which is what pairs the nth name with the nth
// target.
bool IsListEntry(const LinkEntry& link, std::uint8_t flag) {
    return (link.flags & kLinkResolved) && (link.flags & flag) && link.target != kNoTarget;
}

// Goes through the link stream twice, since all names come before the first target: once for the
// names, each with a NUL, and once for the targets.
bool WriteLinkList(const RecordSink& sink, HostFile* links, std::uint8_t flag) {
    const HostIoTable& host = *sink.host;
    HostFile* data = sink.data;
    std::uint8_t header[kNameHeaderSize];
    PutNameHeader(header, 0, 0);
    const std::int32_t linksEnd = SeekToEnd(host, links);
    // Taken before the header is registered, as this is where the final header is written over it.
    const std::int32_t recordStart = SeekToEnd(host, data);
    // The names and targets follow the header; its counts are known last.
    if (linksEnd < 0 || recordStart < 0 || !RegisterRecord(sink, header, sizeof header)) return false;
    std::uint32_t names = 0, nameBytes = 0;
    std::int64_t first = -1, last = -1;
    // The limits are tested before a name is added, so the last one may pass 32000. The most is
    // 31999 + 256 = 32255, which still fits the 16-bit field.
    for (std::int64_t at = 0; at < linksEnd && names < kMaxListNames && nameBytes < kMaxListNameBytes;) {
        LinkEntry link;
        if (!ReadLinkEntry(host, links, at, link)) return false;
        if (IsListEntry(link, flag)) {
            std::uint8_t name[kMaxNameLength + 1];
            std::size_t length = 0;
            if (!ReadFragment(host, links, at, link, name, length)) return false;
            name[length] = 0;
            if (!WriteAll(host, data, name, length + 1)) return false;
            ++names;
            nameBytes += static_cast<std::uint32_t>(length + 1);
            if (first < 0) first = at;
            last = at;
        }
        at = NextLinkAt(at, link);
    }
    const std::uint8_t pad = 0;
    // Puts the targets at an even offset. The pad isn't counted in the header: 5 bytes of names
    // put the targets at 8 + 6 = 14.
    if ((nameBytes & 1) && !WriteAll(host, data, &pad, 1)) return false;
    // Stops at the last link that was named, so a list cut short by the limits gets no targets
    // without names. With no entries, first is -1 and the loop is skipped.
    for (std::int64_t at = first; first >= 0 && at <= last;) {
        LinkEntry link;
        if (!ReadLinkEntry(host, links, at, link)) return false;
        if (IsListEntry(link, flag)) {
            std::uint8_t target[4];
            palmdb::SetU32BE(target, link.target);
            if (SeekToEnd(host, data) < 0 || !WriteAll(host, data, target, sizeof target)) return false;
        }
        at = NextLinkAt(at, link);
    }
    PutNameHeader(header, names, nameBytes);
    // Writing the header moves the stream back to the record's start, so the position is returned
    // to the end for whatever is appended next.
    return WriteAt(host, data, recordStart, header, sizeof header) && SeekToEnd(host, data) >= 0;
}

}  // namespace

bool WriteSpecialLinkNames(const RecordSink& sink, HostFile* documentStream, HostFile* linkStream,
                           std::uint32_t& records) {
    records = 0;
    const HostIoTable& host = *sink.host;
    ScopedBlock record(host, kNameHeaderSize + kMaxSpecialNameBytes);
    ScopedBlock scratch(host, kMaxSpecialNameBytes);
    if (!record || !scratch) return false;
    SpecialNames names(sink, record.as<std::uint8_t>(), scratch.as<std::uint8_t>());
    // The order matters: Begin fixes where the group starts, pages take the first indexes,
    // fragments follow, and Flush writes the names still pending.
    if (!names.Begin() || !NameReaderPages(host, documentStream, names) ||
        !ResolveLinksToReaderPages(host, documentStream, linkStream, names) || !names.Flush())
        return false;
    records = names.records();
    return true;
}

bool WriteLinkRecords(const RecordSink& sink, HostFile* linkStream, std::uint32_t& records) {
    records = 0;
    const HostIoTable& host = *sink.host;
    const std::int32_t end = SeekToEnd(host, linkStream);
    if (end < 0) return false;
    LinkRecordBuilder builder(sink);
    BlockReader reader(host, linkStream);
    for (std::int64_t at = 0; at < end;) {
        const std::uint8_t* bytes = reader.At(at, kLinkEntrySize);
        if (!bytes) return false;
        const LinkEntry link = DecodeLinkEntry(bytes);
        // Links flagged for a list are left to WriteLinkLists.
        if ((link.flags & kLinkResolved) && !(link.flags & (kLinkGlobalList | kLinkDocumentList)) &&
            link.target != kNoTarget && !builder.AddLink(link.start, link.end, link.target))
            return false;
        at = NextLinkAt(at, link);
    }
    // Writes the last, partly filled record, which must happen before the count is taken.
    if (!builder.Flush()) return false;
    records = builder.records();
    return true;
}

// The entry counts only decide whether a list gets a record; WriteLinkList counts the names
// itself. The global list's record comes before the document list's.
bool WriteLinkLists(const RecordSink& sink, HostFile* linkStream, std::uint32_t globalEntries,
                    std::uint32_t documentEntries, std::uint16_t& globalPresent, std::uint16_t& documentPresent) {
    globalPresent = documentPresent = 0;
    if (globalEntries > 0) {
        if (!WriteLinkList(sink, linkStream, kLinkGlobalList)) return false;
        globalPresent = 1;
    }
    if (documentEntries > 0) {
        if (!WriteLinkList(sink, linkStream, kLinkDocumentList)) return false;
        documentPresent = 1;
    }
    return true;
}

}  // namespace ebook
