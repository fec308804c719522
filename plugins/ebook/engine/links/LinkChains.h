#pragma once
// Which links lead to which entry of the work list, kept in host memory
// while documents are queued and written to the streams in one pass at the
// end: chaining a link there at once costs a read and two writes of the
// host, and every page of a site is linked from many others. Only the
// chain (an entry's link count, first and last link, and each link's next)
// waits here; an entry's depth is lowered in the stream at once, since the
// work list reads it for every document it takes.
#include <cstdint>

#include "HostIo.h"

namespace ebook {

class LinkChains {
public:
    LinkChains(const HostIoTable& host, HostFile* documents, HostFile* links);
    ~LinkChains();
    LinkChains(const LinkChains&) = delete;
    LinkChains& operator=(const LinkChains&) = delete;

    // An entry just added to the work list at `depth`, with no links yet.
    bool NoteNewEntry(std::int32_t entry, std::uint16_t depth);
    // Appends the link at `link` to the chain of the entry at `entry` and
    // lowers the entry's depth to `depth` when that is smaller.
    bool Chain(std::int32_t entry, std::int32_t link, std::uint16_t depth);
    // Writes every chain that waits; false when a stream refused it. The
    // chains are forgotten either way.
    bool Write();

private:
    struct Slot {
        std::int32_t entry;  // kNoEntry when free
        std::uint16_t depth;
        std::uint32_t linkCount;
        std::int32_t firstLink;
        std::int32_t lastLink;
    };
    struct NextLink {
        std::int32_t link;
        std::int32_t next;
    };
    // The entry's slot, read from the stream when new to the table.
    Slot* Find(std::int32_t entry, bool& isNew);
    bool GrowSlots();
    bool AddNext(std::int32_t link, std::int32_t next);
    bool WriteNexts();
    bool WriteEntries();
    void Clear();

    const HostIoTable& host_;
    HostFile* documents_;
    HostFile* links_;
    Slot* slots_ = nullptr;
    std::uint32_t slotCapacity_ = 0;  // a power of two
    std::uint32_t slotsUsed_ = 0;
    NextLink* nexts_ = nullptr;
    std::uint32_t nextCapacity_ = 0;  // the block holds twice as many
    std::uint32_t nextsUsed_ = 0;
};

}  // namespace ebook
