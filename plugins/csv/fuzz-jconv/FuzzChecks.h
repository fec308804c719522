#pragma once
// What every conversion must leave behind, whatever the input: on success a
// database whose list entries and AppInfo offset lie inside it in order; on
// failure no database.
#include <cstdlib>
#include <string>

#include "CsvMemoryFiles.h"
#include "palmdb/ByteOrder.h"

namespace jconvfuzz {

inline palmdb::Bytes AsBytes(const std::string& text) { return palmdb::Bytes(text.begin(), text.end()); }

inline void CheckOutcome(int result, const csvcore::MemoryFiles& files, const std::string& output) {
    auto it = files.committed.find(output);
    if (result != 0) {
        if (it != files.committed.end()) std::abort();
        return;
    }
    if (it == files.committed.end()) std::abort();
    const palmdb::Bytes& pdb = it->second;
    if (pdb.size() < 80) std::abort();
    const std::uint8_t* b = pdb.data();
    std::size_t count = palmdb::GetU16BE(b + 76);
    std::size_t previous = palmdb::GetU32BE(b + 52);
    if (previous < 80 + 8 * count || previous > pdb.size()) std::abort();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t offset = palmdb::GetU32BE(b + 78 + 8 * i);
        if (offset < previous || offset > pdb.size()) std::abort();
        previous = offset;
    }
}

}  // namespace jconvfuzz
