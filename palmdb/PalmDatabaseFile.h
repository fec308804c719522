#pragma once
// Reads a Palm database file in the installer's order of work: the header,
// then the entry list (which also derives every block's size), then the
// AppInfo block and each entry's data on demand. Each step reports its own
// failure so the caller can say which part of the file was bad.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "palmdb/ByteSource.h"
#include "palmdb/PdbHeader.h"

namespace palmdb {

// The most entries the installer takes from one file.
constexpr std::uint32_t kMaxEntryCount = 32767;
// The largest AppInfo block the installer sends to the handheld.
constexpr std::uint32_t kMaxAppInfoSize = 65535;

struct ReadLimits {
    std::uint32_t maxRecordSize = 0;  // the handheld's largest record
    std::uint32_t maxEntryCount = kMaxEntryCount;
};

enum class ReadStatus {
    kOk,
    kShortHeader,        // fewer than 78 bytes
    kUnterminatedName,   // no NUL in the 32-byte name field
    kTooManyEntries,     // recordCount above the limit
    kShortEntryList,     // the file ends inside the entry list
    kSizeUnknown,        // the source cannot tell its length
    kOffsetPastEnd,      // a block starts or ends beyond the end of the file
    kDecreasingOffsets,  // a block would end before it starts
    kBlockTooLarge,      // an entry or the AppInfo block is over its limit
    kShortBlock,         // a block could not be read whole
    kNotReady,           // called out of order, or no such entry
};

const char* ReadStatusText(ReadStatus status);

class PalmDatabaseFile {
public:
    explicit PalmDatabaseFile(ByteSource& source) : source_(source) {}

    ReadStatus ReadHeader();
    // Reads the entry list after a successful ReadHeader and derives and
    // checks every block size against the file's length and the limits.
    ReadStatus ReadEntries(const ReadLimits& limits);

    const PdbHeader& Header() const { return header_; }
    bool IsResourceDatabase() const { return (header_.attributes & kAttrResourceDb) != 0; }
    std::size_t EntryCount() const { return sizes_.size(); }
    // One of the two lists is filled, by the resource attribute bit.
    const std::vector<RecordListEntry>& Records() const { return records_; }
    const std::vector<ResourceListEntry>& Resources() const { return resources_; }
    std::uint32_t EntrySize(std::size_t index) const { return sizes_.at(index); }
    std::uint32_t EntryOffset(std::size_t index) const;
    bool HasAppInfo() const { return header_.appInfoOffset != 0; }
    std::uint32_t AppInfoSize() const { return appInfoSize_; }

    // Both replace `out` with exactly the block's derived size of bytes.
    ReadStatus ReadAppInfo(Bytes& out);
    ReadStatus ReadEntryData(std::size_t index, Bytes& out);

private:
    ReadStatus DeriveSizes(std::uint64_t fileSize, const ReadLimits& limits);
    ReadStatus ReadBlock(std::uint32_t offset, std::uint32_t size, Bytes& out);

    ByteSource& source_;
    PdbHeader header_;
    bool headerRead_ = false;
    bool entriesRead_ = false;
    std::vector<RecordListEntry> records_;
    std::vector<ResourceListEntry> resources_;
    std::vector<std::uint32_t> sizes_;
    std::uint32_t appInfoSize_ = 0;
};

}  // namespace palmdb
