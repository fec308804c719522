/*
 * Chain keeps one slot per work-list entry in an open-addressing hash table and, for each link
 * after an entry's first, queues the next of the link before it. Write sorts both by stream
 * position and patches them in through a BlockReader, nexts before entries, then empties the
 * tables. A full queue is written earlier, so the link stream can hold nexts that the entries' own
 * fields do not reflect until Write.
 */
#include "LinkChains.h"

#include <algorithm>
#include <utility>

#include "BlockReader.h"
#include "HostCalls.h"
#include "LinkStreams.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

constexpr std::uint32_t kFirstSlotCapacity = 1024;
constexpr std::uint32_t kFirstNextCapacity = 4096;
// Past this many waiting nexts they are written, so that the memory stays
// bounded however many links a site holds.
constexpr std::uint32_t kMaxWaitingNexts = 64 * 1024;

// Sorts by link, 11 bits a pass from the lowest, through `scratch` (as
// many items): a site queues a next for nearly every link, and a comparison
// sort of them cost more than the rest of their writing. Each link has one
// next at most, so the order is the one any sort gives.
template <typename Item>
void SortByLink(Item* items, Item* scratch, std::uint32_t count) {
    constexpr unsigned kBits = 11;
    constexpr std::uint32_t kDigits = 1u << kBits;
    std::uint32_t highest = 0;
    // The bits of all links together decide the number of passes: if they make 5000, two run,
    // since 5000 >> 22 is zero. The link 5000 itself has the digits 904 and 2.
    for (std::uint32_t i = 0; i < count; ++i) highest |= static_cast<std::uint32_t>(items[i].link);
    Item* from = items;
    Item* to = scratch;
    for (unsigned shift = 0; shift < 32 && (highest >> shift) != 0; shift += kBits) {
        std::uint32_t starts[kDigits] = {};
        auto digit = [&](const Item& item) { return (static_cast<std::uint32_t>(item.link) >> shift) & (kDigits - 1); };
        for (std::uint32_t i = 0; i < count; ++i) ++starts[digit(from[i])];
        std::uint32_t total = 0;
        // Counts become first positions: 2, 0, 3 turn into 0, 2, 2. Items with equal digits keep
        // their order, which lets each pass build on the one before.
        for (std::uint32_t& start : starts) {
            const std::uint32_t n = start;
            start = total;
            total += n;
        }
        for (std::uint32_t i = 0; i < count; ++i) to[starts[digit(from[i])]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of passes the sorted items lie in the scratch.
    if (from != items) std::copy(from, from + count, items);
}

std::uint32_t SlotHash(std::int32_t entry) {
    // Slots are picked by the low bits, so the shift folds the better mixed high bits into them.
    const std::uint32_t h = static_cast<std::uint32_t>(entry) * 0x9E3779B1u;
    return h ^ (h >> 15);
}

}  // namespace

LinkChains::LinkChains(const HostIoTable& host, HostFile* documents, HostFile* links)
    : host_(host), documents_(documents), links_(links) {}

LinkChains::~LinkChains() { Clear(); }

void LinkChains::Clear() {
    if (slots_) host_.free(host_.userData, slots_);
    if (nexts_) host_.free(host_.userData, nexts_);
    slots_ = nullptr;
    nexts_ = nullptr;
    slotCapacity_ = slotsUsed_ = 0;
    nextCapacity_ = nextsUsed_ = 0;
}

bool LinkChains::GrowSlots() {
    const std::uint32_t capacity = slotCapacity_ ? 2 * slotCapacity_ : kFirstSlotCapacity;
    auto* slots = static_cast<Slot*>(host_.allocate(host_.userData, capacity * sizeof(Slot)));
    if (!slots) return false;
    for (std::uint32_t i = 0; i < capacity; ++i) slots[i].entry = kNoEntry;
    for (std::uint32_t i = 0; i < slotCapacity_; ++i) {
        if (slots_[i].entry == kNoEntry) continue;
        // A slot's place depends on the capacity, so each entry is inserted anew.
        std::uint32_t at = SlotHash(slots_[i].entry) & (capacity - 1);
        while (slots[at].entry != kNoEntry) at = (at + 1) & (capacity - 1);
        slots[at] = slots_[i];
    }
    if (slots_) host_.free(host_.userData, slots_);
    slots_ = slots;
    slotCapacity_ = capacity;
    return true;
}

LinkChains::Slot* LinkChains::Find(std::int32_t entry, bool& isNew) {
    isNew = false;
    // At most half the slots are used, so a probe is sure to end at a free one: with 1024 slots,
    // the 513th entry doubles them. Growing moves the slots, so a returned pointer holds only
    // until the next Find.
    if (2 * (slotsUsed_ + 1) > slotCapacity_ && !GrowSlots()) return nullptr;
    std::uint32_t at = SlotHash(entry) & (slotCapacity_ - 1);
    while (slots_[at].entry != kNoEntry) {
        if (slots_[at].entry == entry) return &slots_[at];
        at = (at + 1) & (slotCapacity_ - 1);
    }
    // Only the key is set here; the caller fills in the rest or gives the slot back.
    isNew = true;
    ++slotsUsed_;
    slots_[at].entry = entry;
    return &slots_[at];
}

bool LinkChains::NoteNewEntry(std::int32_t entry, std::uint16_t depth) {
    bool isNew = false;
    Slot* slot = Find(entry, isNew);
    if (!slot) return false;
    *slot = {entry, depth, 0, kNoEntry, kNoEntry};
    return true;
}

bool LinkChains::Chain(std::int32_t entry, std::int32_t link, std::uint16_t depth) {
    bool isNew = false;
    Slot* slot = Find(entry, isNew);
    if (!slot) return false;
    if (isNew) {
        DocumentEntry document;
        if (!ReadDocumentEntry(host_, documents_, entry, document)) {
            // This slot was the last one taken, so no other entry's probe runs past it and it can
            // simply be marked free.
            slot->entry = kNoEntry;
            --slotsUsed_;
            return false;
        }
        *slot = {entry, document.depth, document.linkCount, document.firstLink, document.lastLink};
    }
    // The stream's depth never rises, and it may have been lowered since the
    // slot learned it: only a smaller depth needs a look at the stream.
    if (depth < slot->depth) {
        DocumentEntry document;
        if (!ReadDocumentEntry(host_, documents_, entry, document)) return false;
        if (depth < document.depth) {
            document.depth = depth;
            if (!WriteDocumentEntry(host_, documents_, entry, document)) return false;
        }
        // With the slot at 5, the stream at 2 and `depth` 3, the stream keeps its 2 and the slot
        // learns it.
        slot->depth = std::min(depth, document.depth);
    }
    // Links 100, 200 and 300 give first 100, last 300, count 3 and two nexts, 100 to 200 and 200
    // to 300. The count and last link change only once the next is queued, so a failure there
    // leaves the chain as it was.
    if (slot->linkCount > 0 && slot->lastLink != kNoEntry) {
        if (!AddNext(slot->lastLink, link)) return false;
    } else {
        slot->firstLink = link;
    }
    ++slot->linkCount;
    slot->lastLink = link;
    return true;
}

bool LinkChains::AddNext(std::int32_t link, std::int32_t next) {
    if (nextsUsed_ == nextCapacity_) {
        // At 65536 nexts the block is written out and filled again from the start instead of
        // growing.
        if (nextsUsed_ >= kMaxWaitingNexts) {
            if (!WriteNexts()) return false;
        } else {
            const std::uint32_t capacity = nextCapacity_ ? 2 * nextCapacity_ : kFirstNextCapacity;
            // The second half is the sort's scratch.
            if (!GrowHostArray(host_, nexts_, nextsUsed_, 2 * capacity)) return false;
            nextCapacity_ = capacity;
        }
    }
    nexts_[nextsUsed_++] = {link, next};
    return true;
}

// In stream order, so that each block of the stream is read and written once.
bool LinkChains::WriteNexts() {
    SortByLink(nexts_, nexts_ + nextCapacity_, nextsUsed_);
    BlockReader reader(host_, links_);
    for (std::uint32_t i = 0; i < nextsUsed_; ++i) {
        std::uint8_t bytes[4];
        palmdb::SetU32LE(bytes, static_cast<std::uint32_t>(nexts_[i].next));
        // At brings the block in first, so that Patch changes it in memory instead of writing to
        // the stream each time. The next occupies the four bytes at the link's own position.
        if (!reader.At(nexts_[i].link, sizeof bytes) || !reader.Patch(nexts_[i].link, bytes, sizeof bytes))
            return false;
    }
    nextsUsed_ = 0;
    return reader.WriteBack();
}

bool LinkChains::WriteEntries() {
    // Packing the used slots to the front destroys the hash table, so no Find may follow until
    // Clear has run.
    std::uint32_t used = 0;
    for (std::uint32_t i = 0; i < slotCapacity_; ++i)
        if (slots_[i].entry != kNoEntry && slots_[i].linkCount > 0) slots_[used++] = slots_[i];
    std::sort(slots_, slots_ + used, [](const Slot& a, const Slot& b) { return a.entry < b.entry; });
    BlockReader reader(host_, documents_);
    for (std::uint32_t i = 0; i < used; ++i) {
        std::uint8_t bytes[kDocumentLinksSize];
        // Only the link fields are replaced, which leaves the depth that Chain lowered in the
        // stream alone.
        EncodeDocumentLinks(slots_[i].linkCount, slots_[i].firstLink, slots_[i].lastLink, bytes);
        const std::int64_t at = slots_[i].entry + std::int64_t{kDocumentLinksAt};
        if (!reader.At(at, sizeof bytes) || !reader.Patch(at, bytes, sizeof bytes)) return false;
    }
    return reader.WriteBack();
}

bool LinkChains::Write() {
    // When the nexts fail the entries are not written, so they do not count links whose nexts are
    // missing.
    const bool written = WriteNexts() && WriteEntries();
    Clear();
    return written;
}

}  // namespace ebook
