#pragma once
// What a handheld takes from the desktop. Sync Manager reports its largest
// record; the installer refuses a whole database with one entry above it,
// so writers keep every record within the size handhelds report.
#include <cstdint>

namespace palmdb {

constexpr std::uint32_t kHandheldMaxRecordSize = 65505;

}  // namespace palmdb
