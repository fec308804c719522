#pragma once
// Assembly of the Leafton database: header, record list, record 0 with its
// record-group directory, the compressed text and the extra records.
#include <cstdint>

#include "HostIo.h"
#include "RecordGroupCounts.h"

namespace ebook {

constexpr std::uint32_t kMaxExtraRecords = 32767;

// Seconds since 1904-01-01 00:00:00; right for the years 1904 to 2099.
std::uint32_t ToPalmSeconds(int year, int month, int day, int hour, int minute, int second);

// The moment to stamp into a database, as Palm seconds of local time.
using PalmClock = std::uint32_t (*)();

struct ExtraRecordCount {
    int result;
    std::uint32_t count;
};

ExtraRecordCount CountExtraRecords(const HostIoTable& host, HostFile* recordOffsetStream);

int WriteDatabase(const HostIoTable& host, HostFile* textStream, HostFile* tokenStream, HostFile* destination,
                  const char* databaseName, std::uint32_t blockSize, std::uint32_t blocksPerGroup,
                  std::uint32_t extraRecords, PalmClock clock);

int FillDocumentHeader(const HostIoTable& host, HostFile* recordDataStream, HostFile* recordOffsetStream,
                       HostFile* destination, std::uint32_t extraRecords, const RecordGroupCounts& counts);

int FinishDocumentHeader(const HostIoTable& host, HostFile* destination, std::int32_t softPageBounds,
                         PalmClock clock);

}  // namespace ebook
