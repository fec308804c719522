// The whole engine on arbitrary text with arbitrary text settings. Byte 0
// holds switches (bit 0 RemoveCR, 1 RemoveLF, 2 ConvertCRtoLF, 3 single line
// breaks to spaces, 4-5 tabs: none, to line breaks, to spaces, 6 soft page
// bounds, 7 the ".txt" name that skips classification); byte 1 is the space
// count of a single line break and byte 2 the count of a tab, both within
// the 0-100 the plug-in lets through; the rest is the file.
#include <cstdlib>

#include "FuzzHost.h"
#include "plugins/shell/ScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 64 * 1024) return 0;
    const std::uint8_t switches = data[0];
    const std::int32_t breakCount = data[1] % 101;
    const std::int32_t tabCount = data[2] % 101;
    const bool textName = switches & 0x80;
    const char* source = textName ? "mem:in.txt" : "mem:in.htm";

    ebook::test::TestHost host;
    host.PutFile(source, ebook::test::Bytes(data + 3, data + size));
    ebook::ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = source;
    request.destinationPath = "mem:out";
    request.options.plainText = textName ? 1 : 0;
    request.options.removeCR = switches & 1;
    request.options.removeLF = (switches >> 1) & 1;
    request.options.convertCRtoLF = (switches >> 2) & 1;
    request.options.singleBreakSpaces = switches & 0x08 ? breakCount : ebook::kOptionOff;
    const int tabs = (switches >> 4) & 3;
    request.options.tabLineBreaks = tabs == 1 ? tabCount : ebook::kOptionOff;
    request.options.tabSpaces = tabs == 2 ? tabCount : ebook::kOptionOff;
    request.options.softPageBounds = (switches >> 6) & 1;
    const int result = ebook::ConvertDocument(request, host.Environment());

    // Every handle and block is given back, no scratch file stays, and a
    // database exists exactly when the conversion succeeded.
    if (host.openHandles != 0 || host.liveBlocks != 0) std::abort();
    if (host.Exists(plugin_shell::ScratchPathFor("mem:out"))) std::abort();
    if (host.Exists("mem:out") != (result == ebook::kEngineSuccess)) std::abort();
    if (result == ebook::kEngineSuccess && host.File("mem:out").size() < 78) std::abort();
    return 0;
}
