/*
 * Turns a database's content into the bytes of its file in two passes. LayOutDatabase works from
 * sizes alone and assigns every offset, and BuildDatabase then appends the header, entry list, gap
 * and blocks in that same order. The offsets are not checked against the output, so the placing
 * order and the appending order must be changed together. Both give nullopt rather than a partial
 * result.
 */
#include "palmdb/DatabaseWriter.h"

namespace palmdb {

std::optional<DatabaseLayout> LayOutDatabase(bool resourceDatabase, std::size_t appInfoSize,
                                             std::size_t sortInfoSize,
                                             const std::vector<std::size_t>& entrySizes) {
    if (entrySizes.size() > 0xFFFF) return std::nullopt;
    const std::uint64_t entrySize = resourceDatabase ? kResourceEntrySize : kRecordEntrySize;
    // The first block follows the header, the list and the two gap bytes. Two 8-byte record
    // entries after the 78-byte header give 78 + 16 + 2 = 96.
    std::uint64_t position = kHeaderSize + entrySize * entrySizes.size() + 2;

    DatabaseLayout layout;
    // Sizes are added one at a time and checked each time, so the running
    // position never wraps even when one size is huge.
    auto place = [&](std::size_t size, std::uint32_t& offset) {
        if (position > 0xFFFFFFFFu) return false;
        offset = static_cast<std::uint32_t>(position);
        // Compares against the room left instead of adding first, since position + size could wrap
        // for a huge size.
        if (size > 0xFFFFFFFFu - position) return false;
        position += size;
        return true;
    };
    // An empty block is not placed, so its offset keeps the default 0 that marks it as absent. An
    // empty entry, by contrast, still gets an offset, the same one as the block after it.
    if (appInfoSize != 0 && !place(appInfoSize, layout.appInfoOffset)) return std::nullopt;
    if (sortInfoSize != 0 && !place(sortInfoSize, layout.sortInfoOffset)) return std::nullopt;
    layout.entryOffsets.resize(entrySizes.size());
    for (std::size_t i = 0; i < entrySizes.size(); ++i) {
        if (!place(entrySizes[i], layout.entryOffsets[i])) return std::nullopt;
    }
    if (position > 0xFFFFFFFFu) return std::nullopt;
    layout.fileSize = static_cast<std::uint32_t>(position);
    return layout;
}

std::optional<Bytes> BuildDatabase(const DatabaseContent& content) {
    const bool resourceDatabase = (content.header.attributes & kAttrResourceDb) != 0;
    // Entries in the list that the resource bit does not select would be dropped silently, so they
    // are refused instead.
    if (resourceDatabase ? !content.records.empty() : !content.resources.empty()) return std::nullopt;

    std::vector<std::size_t> sizes;
    if (resourceDatabase) {
        for (const auto& r : content.resources) sizes.push_back(r.data.size());
    } else {
        for (const auto& r : content.records) sizes.push_back(r.data.size());
    }
    std::optional<DatabaseLayout> layout =
        LayOutDatabase(resourceDatabase, content.appInfo.size(), content.sortInfo.size(), sizes);
    if (!layout) return std::nullopt;

    PdbHeader header = content.header;
    // The cast loses nothing, because LayOutDatabase has already refused more than 65535 entries.
    header.recordCount = static_cast<std::uint16_t>(sizes.size());
    header.appInfoOffset = layout->appInfoOffset;
    header.sortInfoOffset = layout->sortInfoOffset;

    Bytes out;
    out.reserve(layout->fileSize);
    AppendHeader(out, header);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (resourceDatabase) {
            const ResourceData& r = content.resources[i];
            AppendEntry(out, ResourceListEntry{r.type, r.id, layout->entryOffsets[i]});
        } else {
            const RecordData& r = content.records[i];
            AppendEntry(out, RecordListEntry{layout->entryOffsets[i], r.attributes, r.uniqueId});
        }
    }
    // From here on the order must be that of LayOutDatabase: the gap it counted as 2 bytes,
    // AppInfo, SortInfo, then the entries.
    PutBytes(out, content.gap.data(), content.gap.size());
    PutBytes(out, content.appInfo.data(), content.appInfo.size());
    PutBytes(out, content.sortInfo.data(), content.sortInfo.size());
    if (resourceDatabase) {
        for (const auto& r : content.resources) PutBytes(out, r.data.data(), r.data.size());
    } else {
        for (const auto& r : content.records) PutBytes(out, r.data.data(), r.data.size());
    }
    return out;
}

}  // namespace palmdb
