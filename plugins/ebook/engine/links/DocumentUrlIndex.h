#pragma once
// The work list's documents by URL, in host memory: a hash table over the
// lower-case URL CRC of every entry, in the order the entries were added,
// so that finding a document costs the same however long the list is. The
// lower-case URLs are kept beside it, up to a bound, so that a match is
// confirmed without reading the document stream.
#include <cstdint>

#include "HostIo.h"
#include "LinkStreams.h"

namespace ebook {

struct LinkStore;
struct WorkListState;

class DocumentUrlIndex {
public:
    explicit DocumentUrlIndex(const HostIoTable& host) : host_(&host) {}
    ~DocumentUrlIndex();
    DocumentUrlIndex(const DocumentUrlIndex&) = delete;
    DocumentUrlIndex& operator=(const DocumentUrlIndex&) = delete;

    // Entries added so far, counted also past the ones indexed.
    std::uint32_t entries() const { return entries_; }

    // The entry just added to the work list with its URL (`urlLength`
    // bytes); false when memory ran out.
    bool Add(std::uint32_t urlCrc, const char* url, std::uint16_t urlLength, std::int32_t position);
    // Made anew from the work list's first `list.entryCount` entries.
    bool Rebuild(const LinkStore& store, const WorkListState& list);
    // The first of the work list's first `limit` entries whose URL equals
    // `lowerUrl` (lower case, `length` bytes, CRC `crc`), or kNoEntry.
    bool Find(const LinkStore& store, std::uint32_t crc, const char* lowerUrl, std::size_t length, std::uint32_t limit,
              std::int32_t& position) const;

private:
    struct Item {
        std::uint32_t crc;
        std::int32_t position;
        std::int32_t nextInBucket;  // a later item, or -1
        std::uint32_t urlAt;        // in urls_, or kUrlNotKept
        std::uint16_t length;
    };
    struct Bucket {
        std::int32_t first;  // the earliest item, or -1
        std::int32_t last;
    };
    bool Grow();
    void Link(std::uint32_t item);
    void Clear();
    // `at` receives where the URL is kept, or kUrlNotKept past the bound;
    // false when memory ran out.
    bool KeepUrl(const char* url, std::uint16_t length, std::uint32_t& at);

    const HostIoTable* host_;
    Item* items_ = nullptr;
    Bucket* buckets_ = nullptr;
    std::uint32_t capacity_ = 0;  // items; the buckets are twice as many
    std::uint32_t count_ = 0;
    std::uint32_t entries_ = 0;
    char* urls_ = nullptr;
    std::uint32_t urlsCapacity_ = 0;
    std::uint32_t urlsUsed_ = 0;
};

}  // namespace ebook
