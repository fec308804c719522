/*
 * Writes the parts of a JFile database that stand before the records: the header with the record
 * list, and the AppInfo block. Both are sequences of fixed-size fields, so callers can compute the
 * first record's offset beforehand.
 */
#include "JFileAppInfo.h"

#include "palmdb/PdbHeader.h"

namespace csvcore {

// For 20 slots the sum is 420 + 40 + 2 + 2 + 40 + 2 + 42 + 2 + 2 + 12 = 564 bytes. The types and
// widths need an entry for each slot, as they are indexed without a check; names may be fewer and
// are filled up with blanks.
void AppendJFileAppInfo(palmdb::Bytes& out, const JFileAppInfo& info, const JFileLayout& layout) {
    for (std::size_t i = 0; i < layout.slots; ++i) {
        palmdb::PutFixedString(out, i < info.names.size() ? info.names[i] : std::string(), kJFileNameSize);
    }
    for (std::size_t i = 0; i < layout.slots; ++i) palmdb::PutU16BE(out, info.types[i]);
    palmdb::PutU16BE(out, static_cast<std::uint32_t>(info.names.size()));
    palmdb::PutU16BE(out, layout.constant);
    for (std::size_t i = 0; i < layout.slots; ++i) palmdb::PutU16BE(out, info.widths[i]);
    palmdb::PutU16BE(out, info.editWidth);
    out.insert(out.end(), 5 * 2 + 16 + 16, 0);
    palmdb::PutU16BE(out, info.passwordLock);
    palmdb::PutU16BE(out, info.firstColumn);
    palmdb::PutFixedString(out, info.password, layout.passwordAreaSize);
}

void AppendJFileHeaderAndList(palmdb::Bytes& out, const std::string& name, std::uint32_t type,
                              std::uint32_t creator, const std::vector<std::uint32_t>& recordSizes,
                              std::uint32_t firstRecord) {
    palmdb::PdbHeader header;
    header.name = name;
    header.attributes = palmdb::kAttrBackup;
    header.version = 1;
    header.creationDate = kJFileDate;
    header.modificationDate = kJFileDate;
    // The block follows the record list directly; the 2 stands for the two bytes that close the
    // list.
    header.appInfoOffset = static_cast<std::uint32_t>(palmdb::kHeaderSize + 2 + palmdb::kRecordEntrySize * recordSizes.size());
    header.type = type;
    header.creator = creator;
    header.recordCount = static_cast<std::uint16_t>(recordSizes.size());
    palmdb::AppendHeader(out, header);
    std::uint32_t offset = firstRecord;
    for (std::uint32_t size : recordSizes) {
        palmdb::AppendEntry(out, palmdb::RecordListEntry{offset, 0, 0});
        // With a first record at 1000 and sizes 10 and 20, the entries get 1000 and 1010.
        offset += size;
    }
    out.push_back(0x8C);
    out.push_back(0x00);
}

}  // namespace csvcore
