// Arbitrary bytes through the title reader that names the database.
#include <cstring>

#include "FuzzHost.h"
#include "HtmlElements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ebook;
    if (size > fuzz::kMaxInput) return 0;
    test::TestHost host;
    host.PutFile("mem:in.htm", test::Bytes(data, data + size));
    char name[32];
    GetHtmlTitle(host.table(), "mem:in.htm", name, 31);
    // The limit of 31 leaves one byte of the buffer for the terminator, so a name of exactly 31
    // characters passes; open handles and live blocks trap too.
    if (std::strlen(name) > 31 || host.openHandles != 0 || host.liveBlocks != 0) __builtin_trap();
    return 0;
}
