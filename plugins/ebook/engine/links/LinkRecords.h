#pragma once
// The extra records made from the link stream: names of the reader's own
// "leafton:" pages, the hyperlinks of the text, and the GLOBAL and DOCUMENT
// link lists. Each writer appends finished records (big-endian) to the
// record data stream and registers each one's start in the record offset
// stream; each returns false on any failed seek, read or write.
#include <cstdint>

#include "ExtraRecords.h"
#include "HostIo.h"

namespace ebook {

// The "leafton:" documents of the work list (text start -2) name records;
// each link to one of them gets its target (0xFF, fragment name index, page
// number) and the resolved flag written back into the link stream. Only
// the first 1024 such documents have a page number; links to later ones
// stay unresolved.
bool WriteSpecialLinkNames(const RecordSink& sink, HostFile* documentStream, HostFile* linkStream,
                           std::uint32_t& records);

// Resolved links of the text, cut into segments of at most 255 bytes.
bool WriteLinkRecords(const RecordSink& sink, HostFile* linkStream, std::uint32_t& records);

// One record per list that has entries counted by the conversion.
bool WriteLinkLists(const RecordSink& sink, HostFile* linkStream, std::uint32_t globalEntries,
                    std::uint32_t documentEntries, std::uint16_t& globalPresent, std::uint16_t& documentPresent);

}  // namespace ebook
