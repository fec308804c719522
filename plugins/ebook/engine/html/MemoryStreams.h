#pragma once
// The link stream and the work list of documents of an HTML conversion take
// a read or a write every few lines of a page, and a site's pages make tens
// of thousands of them: on the plug-in's host each would be a call into the
// system. While the streams are small
// their bytes stay in memory, in host blocks of 64 KB, and the host's
// temporary file behind each takes them only when the memory given to all
// of them runs out (or the host gives no block): from then on that stream
// is the file's.
//
// The table of this class serves the conversion: calls on one of its
// streams are answered here, every other call goes to the host.
#include <cstddef>
#include <cstdint>

#include "HostIo.h"

namespace ebook {

class MemoryStreams {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kMaxStreams = 2;

    // `memory`: the bytes all streams may hold, in whole blocks.
    MemoryStreams(const HostIoTable& host, std::size_t memory);
    ~MemoryStreams();
    MemoryStreams(const MemoryStreams&) = delete;
    MemoryStreams& operator=(const MemoryStreams&) = delete;

    const HostIoTable& table() const { return table_; }

    // A new empty stream, or null when the host gives no temporary file
    // (it is asked at once, so a conversion without one fails as it did
    // before the streams were held here) or kMaxStreams are open. Closed
    // through table().
    HostFile* Create();

private:
    struct Stream;

    Stream* Find(HostFile* file);
    bool Spill(Stream& s);
    bool Reserve(Stream& s, std::uint32_t end);
    std::int32_t Seek(Stream& s, std::int32_t distance, int origin);
    std::int32_t Read(Stream& s, std::int32_t count, void* buffer);
    std::int32_t Write(Stream& s, std::int32_t count, const void* buffer);
    int Close(Stream& s);
    void FreeBlocks(Stream& s);

    const HostIoTable& host_;
    HostIoTable table_{};
    std::size_t maxBlocks_;
    std::size_t usedBlocks_ = 0;
    Stream* streams_;  // kMaxStreams, a host block
};

}  // namespace ebook
