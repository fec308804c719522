/*
 * Builds a database in the destination in passes that depend on each other. WriteDatabase reserves
 * the header and record list, has the text compressed behind them and then fills in the list
 * entries of the text records; FillDocumentHeader appends the extra records and puts the group
 * directory into record 0; FinishDocumentHeader stamps the time and the page-bound flag there. The
 * later passes share no memory with the first and find record 0 again through the list in the
 * file. The number of extra records has to be known before the first pass, since it fixes the size
 * of the list.
 */
#include "DatabaseWriter.h"

#include <algorithm>
#include <cstring>

#include "HostCalls.h"
#include "TextCompressor.h"
#include "palmdb/PdbHeader.h"

namespace ebook {
namespace {

constexpr std::uint32_t kListStart = palmdb::kHeaderSize;
constexpr std::uint32_t kMaxDirectoryIndex = 32768;
constexpr std::uint32_t kCopyBlock = 16 * 1024;

std::int64_t ListEntryAt(std::uint32_t index) {
    return std::int64_t{kListStart} + std::int64_t{palmdb::kRecordEntrySize} * index;
}

// The unique ID holds the record's index with its bytes in reverse order,
// as the handheld's reader expects.
void FillListEntry(std::uint8_t* entry, std::uint32_t index, std::uint32_t offset) {
    palmdb::SetU32BE(entry, offset);
    entry[4] = 0;
    // Index 258 (0x000102) is stored as 02 01 00.
    entry[5] = static_cast<std::uint8_t>(index);
    entry[6] = static_cast<std::uint8_t>(index >> 8);
    entry[7] = static_cast<std::uint8_t>(index >> 16);
}

bool WriteListEntry(const HostIoTable& host, HostFile* destination, std::uint32_t index, std::uint32_t offset) {
    std::uint8_t entry[palmdb::kRecordEntrySize];
    FillListEntry(entry, index, offset);
    return WriteAt(host, destination, ListEntryAt(index), entry, sizeof entry);
}

// Entries of consecutive records go out a run at a time, not with a seek
// and a write each.
class ListEntryRun {
public:
    static constexpr std::uint32_t kEntries = 512;

    ListEntryRun(const HostIoTable& host, HostFile* destination) : host_(host), destination_(destination) {}

    // Buffers one entry. The run is written out first when it is full or when index does not
    // continue it, because Flush writes one unbroken stretch starting at first_. The last run
    // stays in memory until the caller flushes it.
    bool Add(std::uint32_t index, std::uint32_t offset) {
        if (count_ != 0 && (count_ == kEntries || index != first_ + count_) && !Flush()) return false;
        if (count_ == 0) first_ = index;
        FillListEntry(entries_ + palmdb::kRecordEntrySize * count_, index, offset);
        ++count_;
        return true;
    }

    bool Flush() {
        if (count_ == 0) return true;
        const std::uint32_t count = count_;
        // Cleared before the write, so a run that failed is not tried again; callers have to stop
        // at the first false.
        count_ = 0;
        return WriteAt(host_, destination_, ListEntryAt(first_), entries_, palmdb::kRecordEntrySize * count);
    }

private:
    const HostIoTable& host_;
    HostFile* destination_;
    std::uint8_t entries_[kEntries * palmdb::kRecordEntrySize];
    std::uint32_t first_ = 0;
    std::uint32_t count_ = 0;
};

// The text records lie one after another, so their headers are read through
// a window of the destination rather than a seek and a read each.
class HeaderWindow {
public:
    bool Read(const HostIoTable& host, HostFile* file, std::int64_t offset, std::uint8_t* header, std::size_t size) {
        // The window is refilled unless it holds the whole header. Before the first read start_
        // and filled_ are both zero, so that call refills too.
        if (offset < start_ || offset + static_cast<std::int64_t>(size) > start_ + filled_) {
            if (!SeekTo(host, file, offset)) return false;
            std::int32_t got = host.read(host.userData, file, sizeof buffer_, buffer_);
            // A short read is fine near the end of the file as long as it covers the header asked
            // for. A negative result also fails the first comparison.
            if (got < static_cast<std::int32_t>(size) || got > static_cast<std::int32_t>(sizeof buffer_)) return false;
            start_ = offset;
            filled_ = got;
        }
        std::memcpy(header, buffer_ + (offset - start_), size);
        return true;
    }

private:
    std::uint8_t buffer_[16384];
    std::int64_t start_ = 0;
    std::int32_t filled_ = 0;
};

// A copy of the fixed part of record 0 together with its place in the file, so that fields can be
// patched in memory and written back to the same offset.
struct RecordZero {
    std::uint8_t bytes[kDocumentHeaderSize];
    std::uint32_t offset;
    std::uint16_t recordCount;
};

// Record 0 located through the record list.
bool ReadRecordZero(const HostIoTable& host, HostFile* destination, RecordZero& zero) {
    std::uint8_t count[2];
    std::uint8_t entries[2 * palmdb::kRecordEntrySize];
    std::int32_t fileLength = SeekToEnd(host, destination);
    // The record count is the last two bytes of the header, directly before the list.
    if (fileLength < 0 || !ReadAt(host, destination, kListStart - 2, count, sizeof count)) return false;
    zero.recordCount = palmdb::GetU16BE(count);
    if (zero.recordCount == 0) return false;
    std::size_t entryBytes = zero.recordCount > 1 ? sizeof entries : palmdb::kRecordEntrySize;
    if (!ReadAt(host, destination, kListStart, entries, entryBytes)) return false;
    zero.offset = palmdb::GetU32BE(entries);
    // The list holds no sizes: a record ends where the next one starts, or at the end of the file
    // if it is the last. Testing end against the offset first keeps the unsigned subtraction below
    // from wrapping.
    std::uint32_t end = zero.recordCount > 1 ? palmdb::GetU32BE(entries + palmdb::kRecordEntrySize)
                                             : static_cast<std::uint32_t>(fileLength);
    if (end < zero.offset || end - zero.offset < kDocumentHeaderSize) return false;
    return ReadAt(host, destination, zero.offset, zero.bytes, sizeof zero.bytes);
}

bool WriteRecordZero(const HostIoTable& host, HostFile* destination, const RecordZero& zero) {
    return WriteAt(host, destination, zero.offset, zero.bytes, sizeof zero.bytes);
}

bool AppendExtraRecords(const HostIoTable& host, HostFile* dataStream, HostFile* offsetStream,
                        HostFile* destination, std::uint32_t extraRecords, const RecordZero& zero) {
    // The starts in the offset stream are relative to the data stream, which is copied whole to
    // the end of the destination, so each is shifted by the old file length. With a base of 50000,
    // starts of 0 and 120 become 50000 and 50120. The length must be taken before the copy.
    std::int32_t base = SeekToEnd(host, destination);
    if (base < 0 || !SeekTo(host, dataStream, 0)) return false;
    std::uint8_t block[kCopyBlock];
    for (;;) {
        std::int32_t got = host.read(host.userData, dataStream, sizeof block, block);
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAll(host, destination, block, static_cast<std::size_t>(got))) return false;
    }
    if (!SeekTo(host, offsetStream, 0)) return false;
    // Record 0 keeps the index of the first extra record at byte 18; FillDirectory starts counting
    // from the same field.
    const std::uint32_t first = palmdb::GetU16BE(zero.bytes + 18);
    // The starts are read a run at a time, as their entries are written.
    std::uint32_t starts[ListEntryRun::kEntries];
    ListEntryRun run(host, destination);
    for (std::uint32_t k = 0; k < extraRecords; k += ListEntryRun::kEntries) {
        const std::uint32_t count = std::min(extraRecords - k, ListEntryRun::kEntries);
        if (!ReadExact(host, offsetStream, starts, sizeof *starts * count)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t offset = std::uint64_t(static_cast<std::uint32_t>(base)) + starts[i];
            // An index past the list that WriteDatabase reserved would overwrite the record data
            // behind it, and the list has just 32 bits for an offset.
            if (first + k + i >= zero.recordCount || offset > UINT32_MAX ||
                !run.Add(first + k + i, static_cast<std::uint32_t>(offset)))
                return false;
        }
    }
    return run.Flush();
}

// The record-group directory of record 0; false when an index would leave
// the range the handheld's reader can address.
bool FillDirectory(std::uint8_t* header, const RecordGroupCounts& counts) {
    if (counts.globalListPresent > 1 || counts.documentListPresent > 1) return false;
    std::uint64_t running = palmdb::GetU16BE(header + 18);
    struct Group {
        int firstField;
        std::uint32_t count;
    };
    const Group groups[] = {{20, counts.styleRecords},
                            {46, counts.specialNameRecords},
                            {24, counts.linkRecords},
                            {28, counts.objectRecords},
                            {38, counts.pageBoundRecords}};
    // Each of these groups stores its first index and its count, and the next group starts where
    // it ends. If the extras start at 10 with 3 style, no special-name and 2 link records, the
    // pairs are 10/3, 13/0 and 13/2, and the objects start at 15. The order of the array must
    // therefore match the order in which the records were appended.
    for (const Group& g : groups) {
        palmdb::SetU16BE(header + g.firstField, static_cast<std::uint32_t>(running));
        palmdb::SetU16BE(header + g.firstField + 2, g.count);
        running += g.count;
        // running is the index one past the group, and even that has to stay below the limit.
        if (running >= kMaxDirectoryIndex) return false;
    }
    // These lists are one record at most, so they store an index without a count, and an index of
    // zero means that the list is absent.
    const Group lists[] = {{42, counts.globalListPresent}, {44, counts.documentListPresent}};
    for (const Group& list : lists) {
        palmdb::SetU16BE(header + list.firstField, list.count ? static_cast<std::uint32_t>(running) : 0);
        running += list.count;
        if (running >= kMaxDirectoryIndex) return false;
    }
    palmdb::SetU16BE(header + 52, counts.imageRecords);
    palmdb::SetU16BE(header + 50, counts.imageRecords ? static_cast<std::uint32_t>(running) : 0);
    running += counts.imageRecords;
    if (running >= kMaxDirectoryIndex) return false;
    palmdb::SetU16BE(header + 36, counts.pageCount);
    return true;
}

}  // namespace

std::uint32_t ToPalmSeconds(int year, int month, int day, int hour, int minute, int second) {
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int sinceEpoch = year - 1904;
    const int inCycle = sinceEpoch % 4;
    // 1904 is a leap year, so every four-year cycle starts with the year of 366 days and spans
    // 1461 days. For 2 March 1905 the cycle part is 0, the year adds 366, January and February add
    // 59 and the day adds 1, which makes 426 days.
    std::uint32_t days = 1461u * static_cast<std::uint32_t>(sinceEpoch / 4);
    if (inCycle != 0) days += 366 + 365 * static_cast<std::uint32_t>(inCycle - 1);
    for (int m = 1; m < month && m <= 12; ++m) days += kMonthDays[m - 1] + (m == 2 && inCycle == 0 ? 1 : 0);
    days += static_cast<std::uint32_t>(day - 1);
    return days * 86400u + static_cast<std::uint32_t>(hour * 3600 + minute * 60 + second);
}

ExtraRecordCount CountExtraRecords(const HostIoTable& host, HostFile* recordOffsetStream) {
    std::int32_t length = SeekToEnd(host, recordOffsetStream);
    // Each start takes four bytes. 131071 bytes still pass and give 32767 records, as the division
    // drops an incomplete last entry; 131072 bytes are refused.
    if (length < 0 || length >= static_cast<std::int32_t>(4 * (kMaxExtraRecords + 1)))
        return {kEngineConversionFailed, 0};
    return {kEngineSuccess, static_cast<std::uint32_t>(length) / 4};
}

int WriteDatabase(const HostIoTable& host, HostFile* textStream, HostFile* tokenStream, HostFile* destination,
                  const char* databaseName, std::uint32_t blockSize, std::uint32_t blocksPerGroup,
                  std::uint32_t extraRecords, PalmClock clock) {
    std::int32_t textLength = SeekToEnd(host, textStream);
    if (textLength < 0) return kEngineConversionFailed;
    if (textLength == 0) {
        // The handheld's reader needs at least one byte of text.
        const std::uint8_t lineFeed = 10;
        if (!WriteAll(host, textStream, &lineFeed, 1)) return kEngineConversionFailed;
        textLength = 1;
    }
    std::uint32_t textRecords = CountTextRecords(static_cast<std::uint32_t>(textLength), blockSize, blocksPerGroup);
    // The text count includes record 0, and together with the extra records it must fit the 16-bit
    // count in the header.
    if (textRecords == 0 || textRecords + extraRecords > 65535) return kEngineConversionFailed;
    const std::uint32_t recordCount = textRecords + extraRecords;

    palmdb::PdbHeader header;
    // The name is cut so that a zero byte still fits in the field.
    header.name.assign(databaseName, strnlen(databaseName, palmdb::kNameSize - 1));
    header.version = 0x0100;
    header.creationDate = header.modificationDate = clock();
    header.type = header.creator = palmdb::FourCC("ToGo");
    header.recordCount = static_cast<std::uint16_t>(recordCount);
    palmdb::Bytes bytes;
    palmdb::AppendHeader(bytes, header);
    const std::uint8_t gap[2] = {0, 0};
    // ListEntryAt(recordCount) is one past the last entry, so record 0 starts right after the list
    // and the gap. Writing the gap last leaves the destination positioned there for the compressed
    // text, while the entries themselves are filled in below, once record sizes are known.
    const std::int64_t recordZero = ListEntryAt(recordCount) + sizeof gap;
    if (!WriteAt(host, destination, 0, bytes.data(), bytes.size()) ||
        !WriteAt(host, destination, ListEntryAt(recordCount), gap, sizeof gap))
        return kEngineConversionFailed;

    int compressed = CompressText(host, textStream, tokenStream, destination, blockSize, blocksPerGroup);
    if (compressed == kCompressCancelled) return kEngineCancelled;
    if (compressed != kCompressDone) return kEngineConversionFailed;

    std::uint8_t zero[kDocumentHeaderSize];
    if (!ReadAt(host, destination, recordZero, zero, sizeof zero) ||
        !WriteListEntry(host, destination, 0, static_cast<std::uint32_t>(recordZero)))
        return kEngineConversionFailed;
    // The first two bytes of record 0 give its size, and with it the place of the first record
    // after it.
    std::int64_t offset = recordZero + palmdb::GetU16BE(zero);
    ListEntryRun run(host, destination);
    HeaderWindow window;
    for (std::uint32_t index = 1; index < textRecords; ++index) {
        std::uint8_t recordHeader[4];
        if (offset > UINT32_MAX || !window.Read(host, destination, offset, recordHeader, sizeof recordHeader) ||
            !run.Add(index, static_cast<std::uint32_t>(offset)))
            return kEngineConversionFailed;
        // A text record's size comes from its own header: byte 0 plus four times the 16-bit value
        // at byte 2, so 8 and 100 make 408 bytes. Each offset is the sum of all sizes before it,
        // which is why the records have to be visited in order.
        offset += recordHeader[0] + 4 * std::int64_t{palmdb::GetU16BE(recordHeader + 2)};
    }
    if (!run.Flush()) return kEngineConversionFailed;
    return ReportPercent(host, 100) ? kEngineSuccess : kEngineCancelled;
}

int FillDocumentHeader(const HostIoTable& host, HostFile* recordDataStream, HostFile* recordOffsetStream,
                       HostFile* destination, std::uint32_t extraRecords, const RecordGroupCounts& counts) {
    RecordZero zero;
    if (!ReadRecordZero(host, destination, zero) ||
        !AppendExtraRecords(host, recordDataStream, recordOffsetStream, destination, extraRecords, zero))
        return kEngineConversionFailed;
    // Record 0 is written after this point, so a cancelled run leaves its old directory in place.
    if (!ReportPercent(host, 100)) return kEngineCancelled;
    if (!FillDirectory(zero.bytes, counts) || !WriteRecordZero(host, destination, zero))
        return kEngineConversionFailed;
    return kEngineSuccess;
}

// Patches fields of record 0 where it lies, so no record moves and the list stays as it is. Any
// nonzero softPageBounds is stored as 1.
int FinishDocumentHeader(const HostIoTable& host, HostFile* destination, std::int32_t softPageBounds,
                         PalmClock clock) {
    RecordZero zero;
    if (!ReadRecordZero(host, destination, zero)) return kEngineConversionFailed;
    palmdb::SetU32BE(zero.bytes + 32, clock());
    palmdb::SetU16BE(zero.bytes + 54, softPageBounds ? 1 : 0);
    std::memset(zero.bytes + 56, 0, 8);
    return WriteRecordZero(host, destination, zero) ? kEngineSuccess : kEngineConversionFailed;
}

}  // namespace ebook
