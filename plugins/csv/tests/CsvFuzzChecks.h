#pragma once
// What every fuzzed conversion must leave behind, whatever the input: on
// success a database whose list entries lie inside it in order; on failure
// no database.
#include <cstdlib>
#include <string>

#include "CsvMemoryFiles.h"
#include "palmdb/ByteOrder.h"

namespace csvfuzz {

struct QuietReport : csvcore::ConversionReport {
    void Progress(int, int, const char*) override {}
};

inline palmdb::Bytes AsBytes(const std::string& text) { return palmdb::Bytes(text.begin(), text.end()); }

// The committed database when the conversion succeeded, else null; aborts
// when the outcome and the files disagree.
inline const palmdb::Bytes* CheckCommitted(bool succeeded, const csvcore::MemoryFiles& files,
                                           const std::string& output) {
    auto it = files.committed.find(output);
    if (!succeeded) {
        if (it != files.committed.end()) std::abort();
        return nullptr;
    }
    if (it == files.committed.end() || it->second.size() < 80) std::abort();
    return &it->second;
}

// Each list entry's offset lies in [previous entry, end of file]; the
// first at or after `first`.
inline void CheckEntriesInOrder(const palmdb::Bytes& db, std::size_t first) {
    std::size_t count = palmdb::GetU16BE(db.data() + 76);
    if (78 + 8 * count > db.size()) std::abort();
    std::size_t previous = first;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t offset = palmdb::GetU32BE(db.data() + 78 + 8 * i);
        if (offset < previous || offset > db.size()) std::abort();
        previous = offset;
    }
}

// The JFile, JFile Pro and MobileDB databases: AppInfo after the list and
// the records after AppInfo.
inline void CheckOutcome(int result, const csvcore::MemoryFiles& files, const std::string& output) {
    const palmdb::Bytes* db = CheckCommitted(result == 0, files, output);
    if (!db) return;
    std::size_t count = palmdb::GetU16BE(db->data() + 76);
    std::size_t appInfo = palmdb::GetU32BE(db->data() + 52);
    if (appInfo < 80 + 8 * count || appInfo > db->size()) std::abort();
    CheckEntriesInOrder(*db, appInfo);
}

}  // namespace csvfuzz
