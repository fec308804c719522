/*
 * Edits and checks path strings without keeping state between calls. The last-component functions
 * share one index search, so finding a name and cutting to its parent agree on where the name
 * begins; that search knows only backslashes, while ExpandLongPath and the name checks treat both
 * slashes as separators. ExpandLongPath walks a path from left to right and leaves disk access to
 * its lookup. IsPlainName tests characters first and then asks IsDeviceName.
 */
#include "PathString.h"

#include <cctype>
#include <cstring>

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

char* EnsureTrailingBackslash(char* path) {
    const size_t length = std::strlen(path);
    // A final forward slash does not count, so "C:/a/" becomes "C:/a/\".
    if (length == 0 || path[length - 1] != '\\') {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
    return path;
}

char* RemoveTrailingBackslash(char* path) {
    const size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] == '\\') path[length - 1] = '\0';
    return path;
}

namespace {

// Index just after the last backslash that is not the final character.
size_t LastComponentStart(const char* path) {
    const size_t length = std::strlen(path);
    // Besides having no backslash before its final character, an empty path would make length - 1
    // wrap around.
    if (length < 2) return 0;
    // The test lowers i before the body runs, so the final character is skipped: "C:\a\b\" has 7
    // characters, the search starts at index 5, finds the backslash at 4 and returns 5.
    for (size_t i = length - 1; i-- > 0;)
        if (path[i] == '\\') return i + 1;
    return 0;
}

}  // namespace

char* FindLastComponent(char* path) { return path + LastComponentStart(path); }
const char* FindLastComponent(const char* path) { return path + LastComponentStart(path); }

char* TruncateToParent(char* path) {
    const size_t start = LastComponentStart(path);
    // Zero means no backslash was found; cutting there would empty the path.
    if (start > 0) path[start] = '\0';
    return path;
}

bool JoinPath(char* out, size_t size, const char* first, const char* second) {
    const size_t firstLength = std::strlen(first);
    const size_t secondLength = std::strlen(second);
    // With no room even for a NUL, out cannot be emptied and is left alone.
    if (size == 0) return false;
    // Subtracting instead of adding the lengths avoids overflow, and >= keeps a byte for the NUL:
    // with size 260 and 250 characters in first, second may have at most 9.
    if (firstLength >= size || secondLength >= size - firstLength) {
        out[0] = '\0';
        return false;
    }
    // Since memmove allows overlap, out may be first itself; second must not lie where first is
    // written.
    std::memmove(out, first, firstLength);
    std::memmove(out + firstLength, second, secondLength + 1);
    return true;
}

std::string ExpandLongPath(const std::string& path, const StoredNameLookup& lookup, size_t maxLength) {
    size_t next = 0;
    std::string work;
    if (path.size() >= 2 && path[1] == ':') {
        next = 2;
    } else if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        next = 2;
        while (next < path.size() && !IsPathSeparator(path[next])) ++next;
    }
    work = path.substr(0, next);
    while (next < path.size() && IsPathSeparator(path[next])) {
        size_t end = next + 1;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        // The candidate joins the names already replaced to this component as given, so each
        // lookup searches under stored names.
        const std::string candidate = work + path.substr(next, end - next);
        std::string stored;
        // An empty component (a trailing or doubled separator) names nothing.
        if (end == next + 1 || !lookup(candidate, stored) || stored.empty() ||
            work.size() + 1 + stored.size() + (path.size() - end) > maxLength) {
            // The walk ends here: earlier replacements stay, the rest is copied as given. With the
            // limit 259, 100 characters done, a stored name of 60 and 99 left make 260 with the
            // separator, so that name is refused.
            return candidate + path.substr(end);
        }
        work += path[next];
        work += stored;
        next = end;
    }
    // Also reached at once when no separator follows the prefix, as in "C:a\b" or "a\b".
    return work + path.substr(next);
}

bool IsInstallableExtension(const char* extension) {
    static const char* const kPalmExtensions[] = {".prc", ".pdb", ".pqa"};
    for (const char* palm : kPalmExtensions) {
        size_t i = 0;
        while (palm[i] && extension[i] &&
               std::tolower(static_cast<unsigned char>(extension[i])) == palm[i])
            ++i;
        // Both strings must end together, so ".pr" and ".prcx" are refused.
        if (!palm[i] && !extension[i]) return true;
    }
    return false;
}

bool IsDeviceName(std::string_view name) {
    // The first dot counts, so "nul.tar.gz" is tested as "nul"; without a dot the whole name is
    // taken.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    // Every device name has three to seven characters; paths are checked
    // name by name, so most are told apart here.
    constexpr size_t kLongest = 7;
    // The upper bound also keeps the copy below inside its 7-byte buffer.
    if (base.size() < 3 || base.size() > kLongest) return false;
    char upper[kLongest];
    for (size_t i = 0; i < base.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
    const std::string_view word(upper, base.size());
    if (word == "CON" || word == "PRN" || word == "AUX" || word == "NUL" || word == "CONIN$" || word == "CONOUT$")
        return true;
    return word.size() == 4 && (word.substr(0, 3) == "COM" || word.substr(0, 3) == "LPT") && word[3] >= '1' &&
           word[3] <= '9';
}

bool IsPlainName(const std::string& name) {
    // An empty name is caught here too, since nothing is found in it.
    if (name.find_first_not_of(". ") == std::string::npos) return false;
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // count as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || IsPathSeparator(c) || std::strchr(":*?\"<>|", c)) return false;
    return !IsDeviceName(name);
}
