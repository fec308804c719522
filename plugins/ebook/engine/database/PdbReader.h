#pragma once
// Reading records of a Palm database file through the host table.
#include <cstdint>

#include "HostIo.h"

namespace ebook {

struct PdbReader {
    const HostIoTable* host = nullptr;
    HostFile* file = nullptr;
    std::uint32_t fileLength = 0;
    std::uint32_t type = 0;
    std::uint16_t recordCount = 0;
};

struct RecordBounds {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Reads the header; false when it cannot be read.
bool OpenPdbReader(PdbReader& reader, const HostIoTable& host, HostFile* file);

// A record's place from the record list: its size runs to the next record's
// offset, or to the end of the file for the last one. `readFailed`, when
// given, tells a failed read of the list from a record that is not there.
bool GetRecordBounds(const PdbReader& reader, std::uint32_t index, RecordBounds& bounds,
                     bool* readFailed = nullptr);

}  // namespace ebook
