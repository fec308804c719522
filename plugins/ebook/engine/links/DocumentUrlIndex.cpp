/*
 * Three host allocations that grow by doubling hold the items in list order, the bucket heads and
 * tails, and one run of lower-case URL bytes. Add puts an item at its bucket's tail and Grow
 * relinks in the same order, so Find meets the earliest entry first. Rebuild empties everything
 * and feeds the stream's entries through Add. Find returns true with kNoEntry when nothing
 * matches, and false only when the stream could not be read.
 */
#include "DocumentUrlIndex.h"

#include <cstring>

#include "HostCalls.h"
#include "LinkResolution.h"
#include "Url.h"

namespace ebook {
namespace {

constexpr std::uint32_t kFirstCapacity = 64;
constexpr std::uint32_t kFirstUrlCapacity = 16 * 1024;
// Past this many bytes of URLs a match is confirmed from the stream.
constexpr std::uint32_t kMaxUrlBytes = 1024 * 1024;
constexpr std::uint32_t kUrlNotKept = 0xFFFFFFFFu;

}  // namespace

DocumentUrlIndex::~DocumentUrlIndex() { Clear(); }

// The zeroed capacities matter too: Grow and KeepUrl start again from their first sizes when they
// see zero.
void DocumentUrlIndex::Clear() {
    if (items_) host_->free(host_->userData, items_);
    if (buckets_) host_->free(host_->userData, buckets_);
    if (urls_) host_->free(host_->userData, urls_);
    items_ = nullptr;
    buckets_ = nullptr;
    urls_ = nullptr;
    capacity_ = count_ = entries_ = 0;
    urlsCapacity_ = urlsUsed_ = 0;
}

// Passing the bound is no failure, as the item is still indexed without its bytes. With 16300 of
// 16384 bytes used, a URL of 100 doubles the capacity to 32768; a full 1 MB would have to become 2
// MB, so `at` remains kUrlNotKept. A later, shorter URL may still fit in what is left.
bool DocumentUrlIndex::KeepUrl(const char* url, std::uint16_t length, std::uint32_t& at) {
    at = kUrlNotKept;
    if (urlsUsed_ + length > urlsCapacity_) {
        std::uint32_t capacity = urlsCapacity_ ? 2 * urlsCapacity_ : kFirstUrlCapacity;
        while (capacity < urlsUsed_ + length) capacity *= 2;
        if (capacity > kMaxUrlBytes) return true;
        if (!GrowHostArray(*host_, urls_, urlsUsed_, capacity)) return false;
        urlsCapacity_ = capacity;
    }
    at = urlsUsed_;
    for (std::uint16_t i = 0; i < length; ++i) urls_[at + i] = LowerAscii(url[i]);
    urlsUsed_ += length;
    return true;
}

void DocumentUrlIndex::Link(std::uint32_t item) {
    // The bucket count is a power of two, so the mask selects one: capacity 64 gives 128 buckets
    // and the low 7 bits of the CRC.
    Bucket& bucket = buckets_[items_[item].crc & (2 * capacity_ - 1)];
    items_[item].nextInBucket = -1;
    if (bucket.first < 0)
        bucket.first = static_cast<std::int32_t>(item);
    else
        items_[bucket.last].nextInBucket = static_cast<std::int32_t>(item);
    bucket.last = static_cast<std::int32_t>(item);
}

bool DocumentUrlIndex::Grow() {
    const std::uint32_t capacity = capacity_ ? 2 * capacity_ : kFirstCapacity;
    auto* items = static_cast<Item*>(host_->allocate(host_->userData, capacity * sizeof(Item)));
    auto* buckets = static_cast<Bucket*>(host_->allocate(host_->userData, 2 * capacity * sizeof(Bucket)));
    // The old table is untouched until both blocks are there, so a failure leaves the index
    // usable.
    if (!items || !buckets) {
        if (items) host_->free(host_->userData, items);
        if (buckets) host_->free(host_->userData, buckets);
        return false;
    }
    if (items_) {
        std::memcpy(items, items_, count_ * sizeof(Item));
        host_->free(host_->userData, items_);
        host_->free(host_->userData, buckets_);
    }
    items_ = items;
    buckets_ = buckets;
    capacity_ = capacity;
    for (std::uint32_t i = 0; i < 2 * capacity; ++i) buckets_[i] = {-1, -1};
    // The wider mask can move items to other buckets; relinking them in ascending order keeps each
    // chain ascending.
    for (std::uint32_t i = 0; i < count_; ++i) Link(i);
    return true;
}

bool DocumentUrlIndex::Add(std::uint32_t urlCrc, const char* url, std::uint16_t urlLength, std::int32_t position) {
    ++entries_;
    // Entries past the ones a search of the work list visits are never found.
    if (count_ >= kMaxWorkListEntries) return true;
    std::uint32_t urlAt = kUrlNotKept;
    if ((count_ == capacity_ && !Grow()) || !KeepUrl(url, urlLength, urlAt)) return false;
    items_[count_] = {urlCrc, position, -1, urlAt, urlLength};
    Link(count_++);
    return true;
}

bool DocumentUrlIndex::Rebuild(const LinkStore& s, const WorkListState& list) {
    Clear();
    std::int32_t at = list.entryCount > 0 ? 0 : kNoEntry;
    char url[kUrlSize];
    // The count ends the walk even if the nexts form a loop.
    for (std::uint32_t i = 0; at != kNoEntry && i < list.entryCount; ++i) {
        DocumentEntry entry;
        std::size_t read = 0;
        if (!ReadDocumentEntry(*s.host, s.documents, at, entry) ||
            !ReadLowerCaseString(*s.host, s.documents, at + kDocumentEntrySize, entry.urlLength, url, read) ||
            !Add(entry.urlCrc, url, static_cast<std::uint16_t>(read), at))
            return false;
        at = entry.next;
    }
    return true;
}

bool DocumentUrlIndex::Find(const LinkStore& s, std::uint32_t crc, const char* lowerUrl, std::size_t length,
                            std::uint32_t limit, std::int32_t& position) const {
    position = kNoEntry;
    if (count_ == 0) return true;
    char scratch[kUrlSize];
    // An item's index is its entry's place in the list and chains ascend, so the first index at or
    // past `limit` ends the search.
    for (std::int32_t i = buckets_[crc & (2 * capacity_ - 1)].first; i >= 0 && static_cast<std::uint32_t>(i) < limit;
         i = items_[i].nextInBucket) {
        const Item& item = items_[i];
        if (item.crc != crc || item.length != length) continue;
        if (item.urlAt != kUrlNotKept) {
            if (std::memcmp(urls_ + item.urlAt, lowerUrl, length) != 0) continue;
            position = item.position;
            return true;
        }
        std::size_t read = 0;
        if (!ReadLowerCaseString(*s.host, s.documents, item.position + kDocumentEntrySize, item.length, scratch, read))
            return false;
        if (std::memcmp(scratch, lowerUrl, length) == 0) {
            position = item.position;
            return true;
        }
    }
    return true;
}

}  // namespace ebook
