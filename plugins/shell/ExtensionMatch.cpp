/*
 * Looks for the first accepted entry of the same length whose bytes agree once AsciiLower has
 * folded both sides.
 */
#include "plugins/shell/ExtensionMatch.h"

#include <cstring>

namespace plugin_shell {

namespace {
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool ExtensionMatches(const char* extension, const std::vector<std::string>& accepted) {
    if (extension == nullptr) return false;
    const std::size_t length = std::strlen(extension);
    for (const std::string& candidate : accepted) {
        // Equal lengths keep the index below inside both strings, and ".csv2" fails against ".csv"
        // here.
        if (candidate.size() != length) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < length; ++i) same = AsciiLower(extension[i]) == AsciiLower(candidate[i]);
        if (same) return true;
    }
    return false;
}

}  // namespace plugin_shell
