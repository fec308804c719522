/*
 * Keeps up to two byte streams in 64 KB host blocks and serves them through a table with the same
 * functions as the host's own. Each file call in the table looks its handle up with Find: a
 * stream's handle is answered from the blocks, and another handle goes on to the host unchanged.
 * Write asks Reserve for room, and when there is none Spill copies the bytes to the temporary file
 * that Create opened with the stream. After that Seek, Read and Write just forward to this file.
 * The streams share one count of used blocks, so a large stream can push the other to its file
 * early.
 */
#include "MemoryStreams.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "HostCalls.h"

namespace ebook {
namespace {

// 16 MB a stream at most, whatever memory is given.
constexpr std::size_t kMaxBlocksPerStream = 256;

MemoryStreams* Self(void* user) { return static_cast<MemoryStreams*>(user); }

}  // namespace

struct MemoryStreams::Stream {
    HostFile* file = nullptr;  // the host's temporary file; none while the slot is free
    bool spilled = false;      // the file holds the bytes now
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    std::size_t blockCount = 0;
    // Allocated and zeroed up to blockCount; the bytes past `size` are zero.
    std::uint8_t* blocks[kMaxBlocksPerStream];
};

// The budget is rounded down to whole blocks: 200000 bytes give 3, and less than 65536 give none,
// so that the first write goes straight to the file. The cap of 256 blocks applies to the total as
// well as to each stream.
MemoryStreams::MemoryStreams(const HostIoTable& host, std::size_t memory)
    : host_(host),
      maxBlocks_(std::min(memory / kBlockSize, kMaxBlocksPerStream)),
      streams_(static_cast<Stream*>(host.allocate(host.userData, sizeof(Stream) * kMaxStreams))) {
    // The host's memory is raw, so each slot is constructed in place; a null `file` is what marks
    // it free for Find and Create. Without this array Create returns null and Find matches
    // nothing, which leaves a plain pass-through to the host.
    if (streams_)
        for (std::size_t i = 0; i < kMaxStreams; ++i) new (&streams_[i]) Stream;
    // The table's functions get back to this object through `userData`, so the object has to stay
    // at its address for as long as the table is in use.
    table_.userData = this;
    table_.open = [](void* user, const char* path, int mode) {
        const HostIoTable& h = Self(user)->host_;
        return h.open(h.userData, path, mode);
    };
    table_.close = [](void* user, HostFile* file) {
        MemoryStreams& self = *Self(user);
        if (Stream* s = self.Find(file)) return self.Close(*s);
        return self.host_.close(self.host_.userData, file);
    };
    table_.seek = [](void* user, HostFile* file, std::int32_t distance, int origin) {
        MemoryStreams& self = *Self(user);
        if (Stream* s = self.Find(file)) return self.Seek(*s, distance, origin);
        return self.host_.seek(self.host_.userData, file, distance, origin);
    };
    table_.read = [](void* user, HostFile* file, std::int32_t count, void* buffer) {
        MemoryStreams& self = *Self(user);
        if (Stream* s = self.Find(file)) return self.Read(*s, count, buffer);
        return self.host_.read(self.host_.userData, file, count, buffer);
    };
    table_.write = [](void* user, HostFile* file, std::int32_t count, const void* buffer) {
        MemoryStreams& self = *Self(user);
        if (Stream* s = self.Find(file)) return self.Write(*s, count, buffer);
        return self.host_.write(self.host_.userData, file, count, buffer);
    };
    table_.temporaryFile = [](void* user) {
        const HostIoTable& h = Self(user)->host_;
        return h.temporaryFile(h.userData);
    };
    table_.allocate = [](void* user, std::uint32_t size) {
        const HostIoTable& h = Self(user)->host_;
        return h.allocate(h.userData, size);
    };
    table_.free = [](void* user, void* block) {
        const HostIoTable& h = Self(user)->host_;
        return h.free(h.userData, block);
    };
    table_.progress = [](void* user, int stage, void* argument) {
        const HostIoTable& h = Self(user)->host_;
        return h.progress(h.userData, stage, argument);
    };
}

// Streams still open are closed first, which gives back their blocks and host files; the slot
// array they live in goes last.
MemoryStreams::~MemoryStreams() {
    if (!streams_) return;
    for (std::size_t i = 0; i < kMaxStreams; ++i)
        if (streams_[i].file) Close(streams_[i]);
    host_.free(host_.userData, streams_);
}

HostFile* MemoryStreams::Create() {
    if (!streams_) return nullptr;
    for (std::size_t i = 0; i < kMaxStreams; ++i) {
        Stream& s = streams_[i];
        if (s.file) continue;
        HostFile* file = host_.temporaryFile(host_.userData);
        if (!file) return nullptr;
        // Clears the size, position and spilled flag left by an earlier use of the slot. It comes
        // before `file` is set, since it would wipe that too.
        s = Stream{};
        s.file = file;
        // The handle is the slot's address in disguise, not a host file. It means something only
        // to this object's table and must not be handed to the host's functions directly.
        return reinterpret_cast<HostFile*>(&s);
    }
    return nullptr;
}

// Compares addresses without looking into `file`, so real host handles can be passed in. A closed
// slot no longer matches.
MemoryStreams::Stream* MemoryStreams::Find(HostFile* file) {
    if (!streams_) return nullptr;
    for (std::size_t i = 0; i < kMaxStreams; ++i)
        if (streams_[i].file && file == reinterpret_cast<HostFile*>(&streams_[i])) return &streams_[i];
    return nullptr;
}

// Works in 64 bits, so that base plus distance cannot overflow. With size 100, a distance of -10
// from the end gives 90. A target below 0 or above INT32_MAX, or an unknown origin, returns -1 and
// leaves the position alone. A target past the end is accepted and takes no memory until something
// is written there.
std::int32_t MemoryStreams::Seek(Stream& s, std::int32_t distance, int origin) {
    if (s.spilled) return host_.seek(host_.userData, s.file, distance, origin);
    const std::int64_t base = origin == kSeekStart     ? 0
                              : origin == kSeekCurrent ? std::int64_t{s.position}
                              : origin == kSeekEnd     ? std::int64_t{s.size}
                                                       : -1;
    const std::int64_t at = base + distance;
    if (base < 0 || at < 0 || at > INT32_MAX) return -1;
    s.position = static_cast<std::uint32_t>(at);
    return static_cast<std::int32_t>(at);
}

std::int32_t MemoryStreams::Read(Stream& s, std::int32_t count, void* buffer) {
    if (s.spilled) return host_.read(host_.userData, s.file, count, buffer);
    if (count < 0) return -1;
    // A position at or past the end reads 0 bytes, which is not an error.
    const std::uint32_t available = s.position < s.size ? s.size - s.position : 0;
    const std::uint32_t n = std::min(static_cast<std::uint32_t>(count), available);
    auto* to = static_cast<std::uint8_t*>(buffer);
    // Copies piecewise, since neighbouring blocks are not adjacent in memory: 10 bytes from
    // position 65530 are 6 from the end of block 0 and 4 from the start of block 1.
    for (std::uint32_t done = 0; done < n;) {
        const std::uint32_t at = s.position + done;
        const std::uint32_t offset = at % kBlockSize;
        const std::uint32_t piece = std::min<std::uint32_t>(n - done, kBlockSize - offset);
        std::memcpy(to + done, s.blocks[at / kBlockSize] + offset, piece);
        done += piece;
    }
    s.position += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t MemoryStreams::Write(Stream& s, std::int32_t count, const void* buffer) {
    if (s.spilled) return host_.write(host_.userData, s.file, count, buffer);
    if (count <= 0) return count < 0 ? -1 : 0;
    const std::int64_t end = std::int64_t{s.position} + count;
    // Room is secured for the whole write before a byte is copied, so a write lands entirely in
    // memory or entirely in the file.
    if (end > INT32_MAX || !Reserve(s, static_cast<std::uint32_t>(end))) {
        // A failed Spill changes neither the blocks nor the position, so the stream still holds
        // its earlier bytes in memory after the -1.
        if (!Spill(s)) return -1;
        return host_.write(host_.userData, s.file, count, buffer);
    }
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t done = 0; done < static_cast<std::uint32_t>(count);) {
        const std::uint32_t at = s.position + done;
        const std::uint32_t offset = at % kBlockSize;
        const std::uint32_t piece = std::min<std::uint32_t>(static_cast<std::uint32_t>(count) - done, kBlockSize - offset);
        std::memcpy(s.blocks[at / kBlockSize] + offset, from + done, piece);
        done += piece;
    }
    s.position = static_cast<std::uint32_t>(end);
    // A write after seeking back may end before the old end, which then stays.
    s.size = std::max(s.size, s.position);
    return count;
}

// Rounds up to whole blocks: an end of 65536 needs one, 65537 needs two. Blocks gained before a
// failure stay counted in the stream, so FreeBlocks still returns them.
bool MemoryStreams::Reserve(Stream& s, std::uint32_t end) {
    const std::size_t needed = (std::size_t{end} + kBlockSize - 1) / kBlockSize;
    while (s.blockCount < needed) {
        if (s.blockCount == kMaxBlocksPerStream || usedBlocks_ == maxBlocks_) return false;
        void* block = host_.allocate(host_.userData, kBlockSize);
        if (!block) return false;
        // After a seek past the end, a write leaves a gap that nothing fills; zeroed blocks make
        // it read as zeros.
        std::memset(block, 0, kBlockSize);
        s.blocks[s.blockCount++] = static_cast<std::uint8_t*>(block);
        ++usedBlocks_;
    }
    return true;
}

// The bytes so far go to the stream's file, which then stands where the
// stream stood; the memory is given back for the others.
bool MemoryStreams::Spill(Stream& s) {
    if (!SeekTo(host_, s.file, 0)) return false;
    for (std::uint32_t at = 0; at < s.size;) {
        const std::uint32_t piece = std::min<std::uint32_t>(s.size - at, kBlockSize);
        if (!WriteAll(host_, s.file, s.blocks[at / kBlockSize], piece)) return false;
        at += piece;
    }
    if (!SeekTo(host_, s.file, s.position)) return false;
    // The blocks go only once the bytes are written and the file's position is set; at an earlier
    // failure the copy in memory is still complete.
    FreeBlocks(s);
    s.spilled = true;
    return true;
}

void MemoryStreams::FreeBlocks(Stream& s) {
    for (std::size_t i = 0; i < s.blockCount; ++i) host_.free(host_.userData, s.blocks[i]);
    usedBlocks_ -= s.blockCount;
    s.blockCount = 0;
}

// The bytes in memory are dropped, not written to the file. For a spilled stream FreeBlocks finds
// nothing left to free. Clearing `file` makes the slot available to Create again.
int MemoryStreams::Close(Stream& s) {
    FreeBlocks(s);
    HostFile* file = s.file;
    s.file = nullptr;
    return host_.close(host_.userData, file);
}

}  // namespace ebook
