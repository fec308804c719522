/*
 * Turns a Doc database into a text stream and, if it has bookmarks, one link-list record.
 * ImportDocDatabase first collects the bookmarks behind the text records into a table sorted by
 * offset and writes their names to the data stream. It then decodes each text record into a buffer
 * and passes it to the preprocessor, which is given that same table. Once FinishBookmarks has run,
 * the positions in the table are appended behind the names, so these three stages cannot change
 * places.
 */
#include "DocImport.h"

#include <algorithm>
#include <cstring>

#include "HostCalls.h"
#include "PreprocessText.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

constexpr std::uint16_t kDocUncompressed = 1;
constexpr std::uint32_t kBookmarkRecordSize = 20;
constexpr std::uint32_t kBookmarkNameField = 16;
constexpr std::uint32_t kMaxNameBytes = 32000;
constexpr std::uint16_t kLinkListHeaderSize = 8;

// Input of one record, read through the host in small pieces.
class RecordInput {
public:
    RecordInput(const PdbReader& reader, const RecordBounds& record) : reader_(reader), record_(record) {}

    // False both at the end of the record and on a failed read; failed() tells the two apart
    // afterwards.
    bool Next(std::uint8_t& byte) {
        if (index_ == filled_ && !Refill()) return false;
        byte = window_[index_++];
        return true;
    }
    bool failed() const { return failed_; }

private:
    bool Refill() {
        std::uint32_t left = record_.size - consumed_;
        if (left == 0) return false;
        std::uint32_t count = std::min<std::uint32_t>(left, sizeof window_);
        if (!ReadAt(*reader_.host, reader_.file, std::int64_t{record_.offset} + consumed_, window_, count)) {
            failed_ = true;
            return false;
        }
        consumed_ += count;
        filled_ = count;
        index_ = 0;
        return true;
    }

    const PdbReader& reader_;
    RecordBounds record_;
    std::uint8_t window_[512];
    std::uint32_t consumed_ = 0;
    std::uint32_t filled_ = 0;
    std::uint32_t index_ = 0;
    bool failed_ = false;
};

// A failed read or write clears ok, while a database without bookmarks is a success with none
// taken.
struct BookmarkResult {
    bool ok = true;
    std::uint32_t taken = 0;
};

// Bookmark records follow the text records; the first that is not a
// bookmark ends them.
BookmarkResult ReadBookmarks(const PdbReader& reader, std::uint32_t textRecords, HostFile* dataStream,
                             BookmarkTable& table) {
    const HostIoTable& host = *reader.host;
    BookmarkResult result;
    table.count = 0;
    // Record 0 is the header and the text takes records 1 to textRecords, so this is the first
    // that can be a bookmark.
    std::uint32_t first = textRecords + 1;
    if (first >= reader.recordCount) return result;
    // A header of zeros holds the place in front of the names; it is written again below, when the
    // count and the length of the names are known.
    std::uint8_t header[kLinkListHeaderSize] = {};
    if (!WriteAt(host, dataStream, 0, header, sizeof header)) return {false, 0};

    std::uint32_t nameBytes = 0;
    for (std::uint32_t index = first; index < reader.recordCount && table.count < kMaxBookmarks; ++index) {
        RecordBounds bounds;
        std::uint8_t record[kBookmarkRecordSize];
        bool readFailed = false;
        if (!GetRecordBounds(reader, index, bounds, &readFailed) || bounds.size != kBookmarkRecordSize) {
            // A failed read is a failed input, not the end of the bookmarks.
            if (readFailed) return {false, 0};
            break;
        }
        if (!ReadAt(host, reader.file, bounds.offset, record, sizeof record)) return {false, 0};
        // The name field covers bytes 0 to 15. Forcing its last byte to zero stops strlen before
        // the offset field, at 15 characters or fewer.
        record[kBookmarkNameField - 1] = 0;
        std::uint32_t nameLength = static_cast<std::uint32_t>(std::strlen(reinterpret_cast<char*>(record)));
        // The limit keeps the total, padding included, within the 16-bit length field of the
        // header.
        if (nameBytes + nameLength + 1 > kMaxNameBytes) break;
        if (SeekToEnd(host, dataStream) < 0 || !WriteAll(host, dataStream, record, nameLength + 1))
            return {false, 0};
        nameBytes += nameLength + 1;
        // The table's position is kept as the index, so that the order of the names can be
        // restored after sorting by offset.
        table.entries[table.count] = {palmdb::GetU32BE(record + kBookmarkNameField), table.count};
        ++table.count;
    }
    // The 4-byte targets that follow the names must start at an even offset. Names of 3 and 4
    // characters take 4 + 5 = 9 bytes and are padded to 10, so the targets start at byte 18 of the
    // record.
    if (nameBytes % 2 != 0) {
        std::uint8_t pad = 0;
        if (!WriteAll(host, dataStream, &pad, 1)) return {false, 0};
        ++nameBytes;
    }
    if (table.count > 0) {
        palmdb::SetU16BE(header, kLinkListHeaderSize);
        palmdb::SetU16BE(header + 2, 0);
        palmdb::SetU16BE(header + 4, table.count);
        palmdb::SetU16BE(header + 6, nameBytes);
        if (!WriteAt(host, dataStream, 0, header, sizeof header) || SeekToEnd(host, dataStream) < 0)
            return {false, 0};
    }
    std::stable_sort(table.entries, table.entries + table.count,
                     [](const Bookmark& a, const Bookmark& b) { return a.offset < b.offset; });
    result.taken = table.count;
    return result;
}

// The bookmarks' output positions close the DOCUMENT link list.
bool FinishLinkList(const HostIoTable& host, BookmarkTable& table, HostFile* dataStream,
                    HostFile* offsetStream, RecordGroupCounts& counts) {
    // The targets are matched to the names by position alone, so the table goes back to the order
    // in which the names were written.
    std::sort(table.entries, table.entries + table.count,
              [](const Bookmark& a, const Bookmark& b) { return a.index < b.index; });
    if (SeekToEnd(host, dataStream) < 0) return false;
    for (std::uint32_t i = 0; i < table.count; ++i) {
        std::uint8_t target[4];
        palmdb::SetU32BE(target, table.entries[i].offset);
        if (!WriteAll(host, dataStream, target, sizeof target)) return false;
    }
    // The list was written at the very start of the data stream, so its registered start is 0.
    if (SeekToEnd(host, offsetStream) < 0 || !WriteHostU32(host, offsetStream, 0)) return false;
    counts.documentListPresent = 1;
    return true;
}

}  // namespace

bool DecompressDocRecord(const PdbReader& reader, const RecordBounds& record, bool compressed,
                         std::uint8_t* out, std::size_t& produced) {
    RecordInput in(reader, record);
    produced = 0;
    std::uint8_t b = 0;
    // Output stops at kDocRecordSize even if input is left, and every branch below checks that
    // bound before it stores a byte.
    while (produced < kDocRecordSize && in.Next(b)) {
        if (!compressed || b == 0 || (b >= 0x09 && b <= 0x7F)) {
            out[produced++] = b;
        } else if (b <= 0x08) {
            // Bytes 1 to 8 announce that many literal bytes, which are copied without being
            // interpreted. Input that ends inside such a run just ends the record.
            for (std::uint32_t n = b; n > 0 && produced < kDocRecordSize && in.Next(b); --n) out[produced++] = b;
        } else if (b <= 0xBF) {
            std::uint8_t c = 0;
            if (!in.Next(c)) return false;
            // The pair holds an 11-bit distance and a 3-bit length. 0x80 0x2B gives distance 5 and
            // length 3 + 3 = 6.
            std::size_t distance = (static_cast<std::size_t>(b & 0x3F) << 5) | (c >> 3);
            std::size_t length = (c & 7) + 3;
            length = std::min(length, kDocRecordSize - produced);
            // A zero distance, or one reaching before the start of the
            // output, has nothing it could rightly copy.
            if (distance == 0 || distance > produced) continue;
            // The copy has to go byte by byte, since source and target may overlap: with distance
            // 5 and length 6 the last byte repeats the first one just copied.
            for (std::size_t i = 0; i < length; ++i, ++produced) out[produced] = out[produced - distance];
        } else {
            // Bytes from 0xC0 up stand for a space and a character: 0xE1 becomes a space and 'a'
            // (0x61).
            out[produced++] = ' ';
            if (produced < kDocRecordSize) out[produced++] = b & 0x7F;
        }
    }
    return !in.failed();
}

int ImportDocDatabase(const ConversionRequest& request, HostFile* source, HostFile* textStream,
                      HostFile* recordOffsetStream, HostFile* recordDataStream, RecordGroupCounts& counts) {
    const HostIoTable& host = *request.host;
    PdbReader reader;
    RecordBounds zero;
    std::uint8_t header[12];
    if (!OpenPdbReader(reader, host, source) || !GetRecordBounds(reader, 0, zero) || zero.size < sizeof header ||
        !ReadAt(host, source, zero.offset, header, sizeof header))
        return kEngineTextInputFailed;
    const bool compressed = palmdb::GetU16BE(header) != kDocUncompressed;
    const std::uint32_t textRecords = palmdb::GetU16BE(header + 8);
    // Record 0 comes on top of the text records, so an equal count would already point past the
    // list.
    if (textRecords >= reader.recordCount) return kEngineTextInputFailed;

    ScopedBlock tableBlock(host, sizeof(BookmarkTable));
    if (!tableBlock) return kEngineTextInputFailed;
    BookmarkTable& table = *tableBlock.as<BookmarkTable>();
    BookmarkResult bookmarks = ReadBookmarks(reader, textRecords, recordDataStream, table);
    if (!bookmarks.ok) return kEngineTextInputFailed;

    ScopedBlock buffer(host, kDocRecordSize);
    if (!buffer) return kEngineTextInputFailed;
    PreprocessState state;
    InitPreprocessState(state, host, textStream, TextOptionsOf(request.options), &table);
    for (std::uint32_t index = 1; index <= textRecords; ++index) {
        RecordBounds bounds;
        std::size_t produced = 0;
        if (!GetRecordBounds(reader, index, bounds) ||
            !DecompressDocRecord(reader, bounds, compressed, buffer.as<std::uint8_t>(), produced) ||
            !PreprocessText(state, buffer.as<std::uint8_t>(), produced))
            return kEngineTextInputFailed;
        // Record 0 counts as done, so three text records report 50, 75 and 100 percent.
        if (!ReportPercent(host, static_cast<std::int32_t>((index + 1) * 100 / (textRecords + 1))))
            return kEngineCancelled;
    }
    // This must come before FinishLinkList, which puts the table into a different order and writes
    // out its offsets.
    FinishBookmarks(state);
    if (bookmarks.taken > 0 && !FinishLinkList(host, table, recordDataStream, recordOffsetStream, counts))
        return kEngineTextInputFailed;
    return kEngineSuccess;
}

}  // namespace ebook
