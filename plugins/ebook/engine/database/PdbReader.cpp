/*
 * Opens a Palm database by measuring the file and reading its fixed header, then works out a
 * record's byte range from the list of eight-byte entries after that header. The list is not kept
 * in memory, so each lookup goes back to the file through the host table. The reader borrows that
 * table and the file, and both must outlive it.
 */
#include "PdbReader.h"

#include "HostCalls.h"
#include "palmdb/PdbHeader.h"

namespace ebook {

bool OpenPdbReader(PdbReader& reader, const HostIoTable& host, HostFile* file) {
    // A failed open leaves recordCount at 0, so later lookups stop before they use the null host.
    reader = PdbReader{};
    std::int32_t length = SeekToEnd(host, file);
    std::uint8_t header[palmdb::kHeaderSize];
    if (length < 0 || !ReadAt(host, file, 0, header, sizeof header)) return false;
    reader.host = &host;
    reader.file = file;
    reader.fileLength = static_cast<std::uint32_t>(length);
    reader.type = palmdb::GetU32BE(header + 60);
    reader.recordCount = palmdb::GetU16BE(header + 76);
    return true;
}

static bool ReadEntryOffset(const PdbReader& reader, std::uint32_t index, std::uint32_t& offset) {
    std::uint8_t entry[4];
    std::int64_t at = static_cast<std::int64_t>(palmdb::kHeaderSize) + 8 * static_cast<std::int64_t>(index);
    if (!ReadAt(*reader.host, reader.file, at, entry, sizeof entry)) return false;
    offset = palmdb::GetU32BE(entry);
    return true;
}

bool GetRecordBounds(const PdbReader& reader, std::uint32_t index, RecordBounds& bounds, bool* readFailed) {
    if (readFailed) *readFailed = false;
    if (index >= reader.recordCount) return false;
    std::uint32_t start = 0;
    std::uint32_t end = reader.fileLength;
    if (!ReadEntryOffset(reader, index, start) ||
        (index + 1 < reader.recordCount && !ReadEntryOffset(reader, index + 1, end))) {
        if (readFailed) *readFailed = true;
        return false;
    }
    // Equal offsets pass as an empty record; the check keeps the subtraction below from wrapping.
    if (end < start || end > reader.fileLength) return false;
    bounds.offset = start;
    bounds.size = end - start;
    return true;
}

}  // namespace ebook
