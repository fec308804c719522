#include "palmdb/DesktopStamp.h"

#include <cstdio>

#include "palmdb/PdbHeader.h"

namespace palmdb {

int StampDesktopHeader(const DesktopStamp& stamp, const char* path) {
    std::FILE* file = std::fopen(path, "r+b");
    if (file == nullptr) return kStampNotOpened;

    std::uint8_t header[kHeaderSize];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        std::fclose(file);
        return kStampFileTooShort;
    }

    // Dates wrap modulo 2^32 as the 32-bit fields do.
    std::uint8_t versionAndDates[10];
    SetU16BE(versionAndDates, stamp.version);
    SetU32BE(versionAndDates + 2, stamp.creationDate + kPalmEpochOffset);
    SetU32BE(versionAndDates + 6, stamp.modificationDate + kPalmEpochOffset);
    std::uint8_t modificationNumber[4];
    SetU32BE(modificationNumber, stamp.modificationNumber);

    // A stream opened for update must be repositioned between a read and a
    // write, which the seeks do.
    bool written = std::fseek(file, 34, SEEK_SET) == 0 &&
                   std::fwrite(versionAndDates, 1, sizeof versionAndDates, file) == sizeof versionAndDates &&
                   std::fseek(file, 48, SEEK_SET) == 0 &&
                   std::fwrite(modificationNumber, 1, sizeof modificationNumber, file) == sizeof modificationNumber;
    if (std::fclose(file) != 0) written = false;
    return written ? kStamped : kStampNotOpened;
}

}  // namespace palmdb
