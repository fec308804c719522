// Bmp files of any shape through the decoder, preparation and bitmap record.
#include "BmpDecoder.h"
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ebook::fuzz::DecodeAndPrepare(data, size, &ebook::DecodeBmp);
    return 0;
}
