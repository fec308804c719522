// Doc databases of any shape through the import.
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ebook::fuzz::ConvertAs(data, size, "TEXt");
    return 0;
}
