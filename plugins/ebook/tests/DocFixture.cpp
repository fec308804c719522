/*
 * Assembles a complete Palm database in memory. BuildDoc gathers all records first, because the
 * offsets in the record list come from their sizes, and then writes the header, the list and the
 * record bytes in that order. Bookmark makes records that a test can put into the extra list,
 * which follows the text.
 */
#include "DocFixture.h"

#include "palmdb/PdbHeader.h"

namespace ebook::test {

Bytes BuildDoc(const DocRecords& doc) {
    std::vector<Bytes> records;
    Bytes zero;
    std::uint32_t length = 0;
    for (const Bytes& r : doc.text) length += static_cast<std::uint32_t>(r.size());
    palmdb::PutU16BE(zero, doc.compression);
    palmdb::PutU16BE(zero, 0);
    palmdb::PutU32BE(zero, length);
    palmdb::PutU16BE(zero, static_cast<std::uint32_t>(doc.text.size()));
    palmdb::PutU16BE(zero, 4096);
    palmdb::PutU32BE(zero, 0);
    records.push_back(zero);
    records.insert(records.end(), doc.text.begin(), doc.text.end());
    records.insert(records.end(), doc.extra.begin(), doc.extra.end());

    palmdb::PdbHeader header;
    header.name = "Doc";
    header.type = palmdb::FourCC("TEXt");
    header.creator = palmdb::FourCC("REAd");
    header.recordCount = static_cast<std::uint16_t>(records.size());
    Bytes file;
    palmdb::AppendHeader(file, header);
    // Header, list and two padding bytes come before the data: three records start at 78 + 24 + 2
    // = 104. The two zeros pushed below must match that 2.
    std::uint32_t offset = static_cast<std::uint32_t>(78 + 8 * records.size() + 2);
    for (std::size_t i = 0; i < records.size(); ++i) {
        palmdb::AppendEntry(file, palmdb::RecordListEntry{offset, 0, static_cast<std::uint32_t>(i)});
        offset += static_cast<std::uint32_t>(records[i].size());
    }
    file.push_back(0);
    file.push_back(0);
    for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
    return file;
}

Bytes Bookmark(const std::string& name, std::uint32_t offset, std::size_t size) {
    Bytes record;
    palmdb::PutFixedString(record, name, 16);
    palmdb::PutU32BE(record, offset);
    // Name and offset fill 20 bytes; a larger size pads with zeros and a smaller one cuts the
    // record short.
    record.resize(size, 0);
    return record;
}

}  // namespace ebook::test
