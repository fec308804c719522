// Arbitrary bytes as an HTML page, the whole road through ConvertDocument.
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ebook;
    if (size > fuzz::kMaxInput) return 0;
    test::TestHost host;
    host.PutFile("mem:in.htm", test::Bytes(data, data + size));
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "mem:in.htm";
    request.destinationPath = "mem:out";
    // An odd input length includes images and an even one leaves them out, so the switch costs no
    // input byte.
    request.options.includeImages = size % 2;
    ConvertDocument(request, host.Environment());
    // The result is ignored; success or failure, every handle and block must be returned.
    if (host.openHandles != 0 || host.liveBlocks != 0) __builtin_trap();
    return 0;
}
