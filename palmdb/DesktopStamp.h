#pragma once
// After an install the desktop copy of a database takes the handheld's
// version, dates and modification number, so the next backup compares equal.
#include <cstdint>

namespace palmdb {

struct DesktopStamp {
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;      // seconds since 1970-01-01, as the handheld reports it
    std::uint32_t modificationDate = 0;  // seconds since 1970-01-01
    std::uint32_t modificationNumber = 0;
};

enum StampResult : int {
    kStamped = 0,
    kStampNotOpened = 1,  // also when the file could not be written
    kStampFileTooShort = 2,
};

// Rewrites bytes 34-43 and 48-51 of the file's header in place (mode "r+b");
// the dates are stored counted from 1904 again. Nothing else changes.
int StampDesktopHeader(const DesktopStamp& stamp, const char* path);

}  // namespace palmdb
