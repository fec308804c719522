/*
 * Serialises the fixed header and the two kinds of entry-list item by appending to a caller's byte
 * buffer. The structs hold plain host values, and the Append functions write them big-endian with
 * no padding, so the order of the calls is the file format. A file begins with one header,
 * followed by one entry per record or resource, each list in its own layout.
 */
#pragma once
// The 78-byte header of a Palm database file and its entry-list items.
#include "ByteOrder.h"

namespace palmdb {

constexpr std::size_t kHeaderSize = 78;
constexpr std::size_t kNameSize = 32;
constexpr std::size_t kRecordEntrySize = 8;
constexpr std::size_t kResourceEntrySize = 10;
// Seconds from 1904-01-01, the handheld's epoch, to 1970-01-01.
constexpr std::uint32_t kPalmEpochOffset = 2082844800u;

enum DatabaseAttributes : std::uint16_t {
    kAttrResourceDb = 0x0001,
    kAttrBackup = 0x0008,
    kAttrOkToInstallNewer = 0x0010,
    kAttrResetAfterInstall = 0x0020,
};

// A default-constructed header is zero throughout. In the two block offsets, 0 means that the
// block is absent.
struct PdbHeader {
    std::string name;  // at most 31 characters are stored
    std::uint16_t attributes = 0;
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;
    std::uint32_t modificationDate = 0;
    std::uint32_t lastBackupDate = 0;
    std::uint32_t modificationNumber = 0;
    std::uint32_t appInfoOffset = 0;
    std::uint32_t sortInfoOffset = 0;
    std::uint32_t type = 0;
    std::uint32_t creator = 0;
    std::uint32_t uniqueIdSeed = 0;
    std::uint32_t nextRecordListId = 0;
    std::uint16_t recordCount = 0;
};

struct RecordListEntry {
    std::uint32_t offset = 0;
    std::uint8_t attributes = 0;  // high nibble flags, low nibble category
    std::uint32_t uniqueId = 0;   // 24 bits
};

struct ResourceListEntry {
    std::uint32_t type = 0;
    std::uint16_t id = 0;
    std::uint32_t offset = 0;
};

// The sizes add up to kHeaderSize: 32 name bytes, two 16-bit fields, ten 32-bit fields and the
// 16-bit count give 32 + 4 + 40 + 2 = 78.
inline void AppendHeader(Bytes& out, const PdbHeader& h) {
    PutFixedString(out, h.name, kNameSize);
    PutU16BE(out, h.attributes);
    PutU16BE(out, h.version);
    PutU32BE(out, h.creationDate);
    PutU32BE(out, h.modificationDate);
    PutU32BE(out, h.lastBackupDate);
    PutU32BE(out, h.modificationNumber);
    PutU32BE(out, h.appInfoOffset);
    PutU32BE(out, h.sortInfoOffset);
    PutU32BE(out, h.type);
    PutU32BE(out, h.creator);
    PutU32BE(out, h.uniqueIdSeed);
    PutU32BE(out, h.nextRecordListId);
    PutU16BE(out, h.recordCount);
}

inline void AppendEntry(Bytes& out, const RecordListEntry& e) {
    PutU32BE(out, e.offset);
    PutU8(out, e.attributes);
    PutU24BE(out, e.uniqueId);
}

// The offset comes last here but first in a record entry; 4 + 2 + 4 = 10 bytes.
inline void AppendEntry(Bytes& out, const ResourceListEntry& e) {
    PutU32BE(out, e.type);
    PutU16BE(out, e.id);
    PutU32BE(out, e.offset);
}

}  // namespace palmdb
