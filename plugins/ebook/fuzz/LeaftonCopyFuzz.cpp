// Leafton databases of any shape through the copy.
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ebook::fuzz::ConvertAs(data, size, "ToGo");
    return 0;
}
