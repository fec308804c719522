// Any bytes as "LS.prf": the decoder reads only what it was given, and
// whatever it makes of them survives being written and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past it is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    const CLSPrefs decoded = DecodePrefs(bytes.data(), bytes.size());
    const std::vector<uint8_t> encoded = EncodePrefs(decoded);
    const CLSPrefs again = DecodePrefs(encoded.data(), encoded.size());
    if (again.GetMode() != decoded.GetMode() || again.GetTotalMemory(0) != decoded.GetTotalMemory(0) ||
        again.GetFreeMemory(0) != decoded.GetFreeMemory(0))
        __builtin_trap();
    return 0;
}
