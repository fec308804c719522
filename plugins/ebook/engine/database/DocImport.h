#pragma once
// Doc ("TEXt") databases as a source: their text records decompressed and
// shaped like plain text, their bookmarks turned into a DOCUMENT link list.
#include <cstddef>
#include <cstdint>

#include "ConversionRequest.h"
#include "PdbReader.h"
#include "RecordGroupCounts.h"

namespace ebook {

constexpr std::size_t kDocRecordSize = 4096;

// Decodes one text record into out (kDocRecordSize bytes). A record of a
// database that declares its text uncompressed is taken as it stands.
bool DecompressDocRecord(const PdbReader& reader, const RecordBounds& record, bool compressed,
                         std::uint8_t* out, std::size_t& produced);

int ImportDocDatabase(const ConversionRequest& request, HostFile* source, HostFile* textStream,
                      HostFile* recordOffsetStream, HostFile* recordDataStream, RecordGroupCounts& counts);

}  // namespace ebook
