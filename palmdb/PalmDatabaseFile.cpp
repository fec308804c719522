/*
 * Parses a database through a ByteSource in steps that build on each other. ReadHeader fills
 * header_, ReadEntries uses its count and resource bit to load one of the two lists, and
 * DeriveSizes turns neighbouring offsets into block sizes. Only when all of that succeeds do
 * ReadAppInfo and ReadEntryData fetch data, using the stored offsets and sizes. The flags
 * headerRead_ and entriesRead_ enforce this order, and a call made too early gets kNotReady.
 */
#include "palmdb/PalmDatabaseFile.h"

#include <algorithm>
#include <cstring>

namespace palmdb {

const char* ReadStatusText(ReadStatus status) {
    switch (status) {
    case ReadStatus::kOk: return "ok";
    case ReadStatus::kShortHeader: return "the file is shorter than its header";
    case ReadStatus::kUnterminatedName: return "the database name has no terminating NUL";
    case ReadStatus::kTooManyEntries: return "too many entries";
    case ReadStatus::kShortEntryList: return "the file ends inside the entry list";
    case ReadStatus::kSizeUnknown: return "the file length cannot be read";
    case ReadStatus::kOffsetPastEnd: return "a block lies beyond the end of the file";
    case ReadStatus::kDecreasingOffsets: return "block offsets decrease";
    case ReadStatus::kBlockTooLarge: return "a block is larger than the handheld accepts";
    case ReadStatus::kShortBlock: return "a block could not be read";
    case ReadStatus::kNotReady: return "no such block";
    }
    return "unknown";
}

ReadStatus PalmDatabaseFile::ReadHeader() {
    // Both flags drop first, so after a failed second read the entries of the earlier one can no
    // longer be fetched.
    headerRead_ = entriesRead_ = false;
    std::uint8_t raw[kHeaderSize];
    if (!source_.ReadAt(0, raw, sizeof raw)) return ReadStatus::kShortHeader;
    // The search stays within the name field. Without a NUL there, the name's length would be
    // unknown.
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(raw, 0, kNameSize));
    if (nul == nullptr) return ReadStatus::kUnterminatedName;

    // Filled in a local and moved over at the end, so header_ never holds a half-parsed header.
    PdbHeader h;
    h.name.assign(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(nul - raw));
    h.attributes = GetU16BE(raw + 32);
    h.version = GetU16BE(raw + 34);
    h.creationDate = GetU32BE(raw + 36);
    h.modificationDate = GetU32BE(raw + 40);
    h.lastBackupDate = GetU32BE(raw + 44);
    h.modificationNumber = GetU32BE(raw + 48);
    h.appInfoOffset = GetU32BE(raw + 52);
    h.sortInfoOffset = GetU32BE(raw + 56);
    h.type = GetU32BE(raw + 60);
    h.creator = GetU32BE(raw + 64);
    h.uniqueIdSeed = GetU32BE(raw + 68);
    h.nextRecordListId = GetU32BE(raw + 72);
    h.recordCount = GetU16BE(raw + 76);
    header_ = std::move(h);
    headerRead_ = true;
    return ReadStatus::kOk;
}

ReadStatus PalmDatabaseFile::ReadEntries(const ReadLimits& limits) {
    // Results of an earlier call go before any check, so each failure below leaves no entries
    // behind.
    entriesRead_ = false;
    records_.clear();
    resources_.clear();
    sizes_.clear();
    appInfoSize_ = 0;
    if (!headerRead_) return ReadStatus::kNotReady;
    const std::size_t count = header_.recordCount;
    if (count > limits.maxEntryCount) return ReadStatus::kTooManyEntries;

    const std::size_t entrySize = IsResourceDatabase() ? kResourceEntrySize : kRecordEntrySize;
    // At most 65535 entries of 10 bytes: the list always fits in memory.
    Bytes raw(count * entrySize);
    // An empty list skips the read, so a file that ends right after its header is still accepted
    // here.
    if (count != 0 && !source_.ReadAt(kHeaderSize, raw.data(), raw.size())) return ReadStatus::kShortEntryList;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = raw.data() + i * entrySize;
        if (IsResourceDatabase()) {
            // A resource entry is type (4 bytes), id (2), offset (4).
            resources_.push_back({GetU32BE(at), GetU16BE(at + 4), GetU32BE(at + 6)});
        } else {
            // A record entry is offset (4 bytes), attributes (1), unique id (3).
            records_.push_back({GetU32BE(at), at[4], GetU24BE(at + 5)});
        }
    }

    std::optional<std::uint64_t> fileSize = source_.Size();
    if (!fileSize) return ReadStatus::kSizeUnknown;
    ReadStatus status = DeriveSizes(*fileSize, limits);
    // DeriveSizes may stop halfway with some sizes already set, so everything is emptied again and
    // EntryCount returns 0.
    if (status != ReadStatus::kOk) {
        records_.clear();
        resources_.clear();
        sizes_.clear();
        appInfoSize_ = 0;
        return status;
    }
    entriesRead_ = true;
    return ReadStatus::kOk;
}

// Picks the list by the resource bit; at() throws std::out_of_range for an index past its end.
std::uint32_t PalmDatabaseFile::EntryOffset(std::size_t index) const {
    return IsResourceDatabase() ? resources_.at(index).offset : records_.at(index).offset;
}

// Each block runs from its own offset to the start of the next one (the
// last to the end of the file). Sizes are computed in 64 bits and every
// block must lie inside the file, so no later read can go astray.
ReadStatus PalmDatabaseFile::DeriveSizes(std::uint64_t fileSize, const ReadLimits& limits) {
    const std::size_t count = IsResourceDatabase() ? resources_.size() : records_.size();
    auto sizeOf = [&](std::uint64_t start, std::uint64_t end, std::uint64_t limit,
                      std::uint32_t& size) {
        // This test comes before the order test, so an entry whose successor starts past the end
        // of the file is itself reported as kOffsetPastEnd.
        if (start > fileSize || end > fileSize) return ReadStatus::kOffsetPastEnd;
        // Equal offsets pass and give a block of size 0. Offsets 200 and then 150 in a 300-byte
        // file fail here, before the subtraction could wrap.
        if (end < start) return ReadStatus::kDecreasingOffsets;
        if (end - start > limit) return ReadStatus::kBlockTooLarge;
        size = static_cast<std::uint32_t>(end - start);
        return ReadStatus::kOk;
    };

    sizes_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // With offsets 96 and 120 in a 150-byte file the sizes are 24 and 30.
        std::uint64_t end = i + 1 < count ? EntryOffset(i + 1) : fileSize;
        ReadStatus status = sizeOf(EntryOffset(i), end, limits.maxRecordSize, sizes_[i]);
        if (status != ReadStatus::kOk) return status;
    }

    if (HasAppInfo()) {
        // AppInfo ends at the first thing present after it: SortInfo, else the first entry, else
        // the end of the file. With AppInfo at 96, no SortInfo and the first entry at 106, it is
        // 10 bytes long.
        std::uint64_t end = header_.sortInfoOffset != 0 ? header_.sortInfoOffset
                            : count != 0               ? EntryOffset(0)
                                                       : fileSize;
        // The smaller limit wins, so AppInfo may be held to less than kMaxAppInfoSize by the
        // handheld's record size.
        std::uint64_t limit = std::min<std::uint64_t>(limits.maxRecordSize, kMaxAppInfoSize);
        ReadStatus status = sizeOf(header_.appInfoOffset, end, limit, appInfoSize_);
        if (status != ReadStatus::kOk) return status;
    }
    return ReadStatus::kOk;
}

// Does no range check of its own: offset and size must come from a successful ReadEntries. On a
// failed read out is emptied, so no zero filler passes for data.
ReadStatus PalmDatabaseFile::ReadBlock(std::uint32_t offset, std::uint32_t size, Bytes& out) {
    out.assign(size, 0);
    if (size != 0 && !source_.ReadAt(offset, out.data(), size)) {
        out.clear();
        return ReadStatus::kShortBlock;
    }
    return ReadStatus::kOk;
}

ReadStatus PalmDatabaseFile::ReadAppInfo(Bytes& out) {
    out.clear();
    // A database without AppInfo also answers kNotReady, so callers should ask HasAppInfo first to
    // tell the cases apart.
    if (!entriesRead_ || !HasAppInfo()) return ReadStatus::kNotReady;
    return ReadBlock(header_.appInfoOffset, appInfoSize_, out);
}

ReadStatus PalmDatabaseFile::ReadEntryData(std::size_t index, Bytes& out) {
    out.clear();
    // The index is checked here, so a bad one yields a status instead of the exception at() would
    // throw in EntryOffset.
    if (!entriesRead_ || index >= sizes_.size()) return ReadStatus::kNotReady;
    return ReadBlock(EntryOffset(index), sizes_[index], out);
}

}  // namespace palmdb
