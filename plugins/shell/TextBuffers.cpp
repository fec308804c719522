/*
 * Cuts by bytes and keeps one for the NUL: eight characters into eight bytes leave seven.
 */
#include "plugins/shell/TextBuffers.h"

#include <cstring>

namespace plugin_shell {

void CopyToBuffer(char* buffer, std::size_t size, std::string_view text) {
    if (buffer == nullptr || size == 0) return;
    std::size_t n = text.size() < size ? text.size() : size - 1;
    if (n != 0) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace plugin_shell
