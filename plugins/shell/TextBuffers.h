#pragma once
// Copies into the fixed buffers that the plug-in host owns. The host's
// buffers are C arrays of known size; writing past them would corrupt the
// host's stack, so every copy is cut to fit and always ends with a NUL.
#include <cstddef>
#include <string_view>

namespace plugin_shell {

constexpr std::size_t kMessageBufferSize = 256;
constexpr std::size_t kPathBufferSize = 260;

// At most size - 1 characters of `text` and a NUL; nothing when buffer is
// null or size is 0.
void CopyToBuffer(char* buffer, std::size_t size, std::string_view text);

// The conversion message buffer: at most 255 characters and a NUL.
inline void WriteMessage(char* message, std::string_view text) {
    CopyToBuffer(message, kMessageBufferSize, text);
}

}  // namespace plugin_shell
