#pragma once
// One conversion of fuzz input held in memory, its type field set so that
// the engine takes the reader under test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ConvertDocument.h"
#include "TestHost.h"
#include "plugins/shell/ScratchFile.h"

namespace ebook::fuzz {

constexpr std::size_t kMaxInput = 256 * 1024;

inline void ConvertAs(const std::uint8_t* data, std::size_t size, const char (&type)[5]) {
    if (size > kMaxInput) return;
    test::Bytes input(data, data + size);
    if (input.size() >= 64) std::memcpy(input.data() + 60, type, 4);
    test::TestHost host;
    host.PutFile("mem:in", input);
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "mem:in";
    request.destinationPath = "mem:out";
    ConvertDocument(request, host.Environment());
}

// Bounds on what one input may claim, so that a header promising a huge
// image fails quickly instead of filling memory or the disk.
constexpr std::uint32_t kMaxAllocation = 256 * 1024;
constexpr std::size_t kMaxTemporaryFile = 1 << 20;

inline void LimitHost(test::TestHost& host) {
    host.allocationLimit = kMaxAllocation;
    host.temporaryFileCap = kMaxTemporaryFile;
}

// One conversion of the input exactly as given, left to the engine's own
// classification. Every handle and block is given back, no scratch file
// stays, and a database exists exactly when the conversion succeeded.
inline void ConvertAsGiven(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return;
    test::TestHost host;
    LimitHost(host);
    host.PutFile("mem:in", test::Bytes(data, data + size));
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "mem:in";
    request.destinationPath = "mem:out";
    const int result = ConvertDocument(request, host.Environment());
    if (host.openHandles != 0 || host.liveBlocks != 0) std::abort();
    if (host.Exists(plugin_shell::ScratchPathFor("mem:out"))) std::abort();
    if (host.Exists("mem:out") != (result == kEngineSuccess)) std::abort();
}

}  // namespace ebook::fuzz
