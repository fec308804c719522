// The whole engine on inputs it sniffs as images (or anything else).
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ebook::fuzz::ConvertAsGiven(data, size);
    return 0;
}
