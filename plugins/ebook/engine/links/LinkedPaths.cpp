#include "LinkedPaths.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "Url.h"
#include "host/PathString.h"

namespace ebook {
namespace {

bool HasControlByte(const char* path) {
    for (; *path; ++path) {
        const unsigned char c = static_cast<unsigned char>(*path);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// Checks the components after a root; `depth` counts how far below the root
// the path goes, so ".." cannot climb above it.
bool HasSafeComponents(const char* rest, bool mayClimbAboveRoot) {
    int depth = 0;
    const char* p = rest;
    while (*p) {
        while (IsUrlSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !IsUrlSeparator(*p)) ++p;
        const std::size_t length = static_cast<std::size_t>(p - start);
        if (length == 0) break;
        if (std::memchr(start, ':', length) || IsDeviceName(std::string_view(start, length))) return false;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            if (--depth < 0 && !mayClimbAboveRoot) return false;
            if (depth < 0) depth = 0;
        } else if (!(length == 1 && start[0] == '.')) {
            ++depth;
        }
    }
    return true;
}

// The length of "\\server\share" at the start of a path in any slash form;
// 0 when the path does not begin with a network name.
std::size_t ShareRootLength(const char* path) {
    if (!IsUrlSeparator(path[0]) || !IsUrlSeparator(path[1])) return 0;
    std::size_t serverEnd = 2;
    while (path[serverEnd] && !IsUrlSeparator(path[serverEnd])) ++serverEnd;
    if (serverEnd == 2 || !path[serverEnd]) return 0;
    std::size_t shareEnd = serverEnd + 1;
    while (path[shareEnd] && !IsUrlSeparator(path[shareEnd])) ++shareEnd;
    return shareEnd == serverEnd + 1 ? 0 : shareEnd;
}

bool SameShareRoot(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (IsUrlSeparator(a[i]) && IsUrlSeparator(b[i])) continue;
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

bool IsOpenableLinkedPath(const char* path, const char* sourcePath) {
    if (HasControlByte(path)) return false;
    if (IsAsciiLetter(path[0]) && path[1] == ':' && IsUrlSeparator(path[2]))
        return HasSafeComponents(path + 3, true);
    const std::size_t root = ShareRootLength(path);
    // "\\.\" and "\\?\" name devices and raw paths; their server is "." or "?".
    if (root == 0 || path[2] == '.' || path[2] == '?') return false;
    if (!sourcePath || ShareRootLength(sourcePath) != root || !SameShareRoot(path, sourcePath, root)) return false;
    const char* server = path + 2;
    if (std::memchr(server, ':', root - 2)) return false;
    return IsUrlSeparator(path[root]) && HasSafeComponents(path + root, false);
}

}  // namespace ebook
