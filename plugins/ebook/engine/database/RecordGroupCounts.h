#pragma once
// How many extra records of each kind a conversion registered, for record
// 0's directory.
#include <cstdint>

namespace ebook {

struct RecordGroupCounts {
    std::uint32_t styleRecords = 0;
    std::uint32_t specialNameRecords = 0;
    std::uint32_t linkRecords = 0;
    std::uint32_t objectRecords = 0;
    std::uint32_t pageCount = 0;
    std::uint32_t pageBoundRecords = 0;
    std::uint16_t globalListPresent = 0;
    std::uint16_t documentListPresent = 0;
    std::uint32_t imageRecords = 0;
};

}  // namespace ebook
