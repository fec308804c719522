#pragma once
// What every conversion must leave behind, whatever the input: on success a
// database whose list entries and AppInfo offset lie inside it in order; on
// failure no database and no scratch file.
#include <cstdlib>
#include <string>

#include "MemoryHostFiles.h"
#include "palmdb/ByteOrder.h"

namespace jconvfuzz {

inline void CheckOutcome(int result, const jconvsupport::MemoryHostFiles& files, const std::string& output) {
    if (files.files.count(output + ".tmp")) std::abort();
    auto it = files.files.find(output);
    if (result != 0) {
        if (it != files.files.end()) std::abort();
        return;
    }
    if (result != 0 || it == files.files.end()) std::abort();
    const std::string& pdb = it->second;
    if (pdb.size() < 80) std::abort();
    const auto* b = reinterpret_cast<const std::uint8_t*>(pdb.data());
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
