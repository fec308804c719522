// Feeds arbitrary bytes through every step of the reader. The first two
// bytes choose the handheld's maximum record size, so the limit checks are
// reached from both sides.
#include <cstddef>
#include <cstdint>

#include "palmdb/PalmDatabaseFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    palmdb::ReadLimits limits;
    limits.maxRecordSize = 16u * palmdb::GetU16BE(data);
    palmdb::MemorySource source(data + 2, size - 2);
    palmdb::PalmDatabaseFile file(source);
    if (file.ReadHeader() != palmdb::ReadStatus::kOk) return 0;
    if (file.ReadEntries(limits) != palmdb::ReadStatus::kOk) return 0;
    palmdb::Bytes block;
    if (file.HasAppInfo()) file.ReadAppInfo(block);
    for (std::size_t i = 0; i < file.EntryCount(); ++i) {
        if (file.ReadEntryData(i, block) != palmdb::ReadStatus::kOk || block.size() != file.EntrySize(i)) {
            __builtin_trap();
        }
    }
    return 0;
}
