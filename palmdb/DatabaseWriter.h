#pragma once
// Lays out a whole Palm database file in memory: header, entry list, the
// two gap bytes, AppInfo, SortInfo and the entry data in list order with no
// gaps, every offset computed here. The installer derives each block's size
// from the next block's offset, so any other arrangement would change what
// reaches the handheld.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "palmdb/PdbHeader.h"

namespace palmdb {

using GapBytes = std::array<std::uint8_t, 2>;
constexpr GapBytes kZeroGap{0x00, 0x00};
// The JFile and JFile Pro applications expect these two bytes after the list.
constexpr GapBytes kJFileGap{0x8C, 0x00};

struct RecordData {
    std::uint8_t attributes = 0;  // high nibble flags, low nibble category
    std::uint32_t uniqueId = 0;   // 24 bits
    Bytes data;
};

struct ResourceData {
    std::uint32_t type = 0;
    std::uint16_t id = 0;
    Bytes data;
};

struct DatabaseContent {
    // All fields are written as given except recordCount, appInfoOffset and
    // sortInfoOffset, which follow from the blocks below.
    PdbHeader header;
    GapBytes gap = kZeroGap;
    Bytes appInfo;   // empty: no AppInfo block, offset 0
    Bytes sortInfo;  // empty: no SortInfo block, offset 0
    // `records` for a record database, `resources` when header.attributes
    // has kAttrResourceDb; the other list must stay empty.
    std::vector<RecordData> records;
    std::vector<ResourceData> resources;
};

// Where each block of a database lands, for writers that stream their
// entries to a file themselves instead of building the whole file in memory.
struct DatabaseLayout {
    std::uint32_t appInfoOffset = 0;   // 0 when appInfoSize was 0
    std::uint32_t sortInfoOffset = 0;  // 0 when sortInfoSize was 0
    std::vector<std::uint32_t> entryOffsets;
    std::uint32_t fileSize = 0;
};

// nullopt when the entry count does not fit the 16-bit field or the file
// would pass 4 GB.
std::optional<DatabaseLayout> LayOutDatabase(bool resourceDatabase, std::size_t appInfoSize,
                                             std::size_t sortInfoSize,
                                             const std::vector<std::size_t>& entrySizes);

// The complete file; nullopt when the layout is impossible or the entries do
// not match the header's resource bit.
std::optional<Bytes> BuildDatabase(const DatabaseContent& content);

}  // namespace palmdb
