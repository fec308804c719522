#pragma once
// The URL strings of linked documents: kinds, bases, resolving, normalising,
// fragments, site keys, extensions and the case-blind CRC by which URLs,
// fragments and anchor names are matched. Every string is a byte string of
// at most 2047 characters and a NUL; nothing here allocates.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ebook {

constexpr std::size_t kUrlSize = 2048;  // 2047 characters and a NUL
constexpr std::size_t kSiteKeySize = 256;

enum UrlKind : int {
    kUrlRelative = 0,
    kUrlDrivePath = 1,    // c:\ or c:/
    kUrlNetworkPath = 2,  // two backslashes
    kUrlRooted = 3,       // begins with '/'
    kUrlHttp = 4,
    kUrlFile = 5,
    kUrlMailto = 6,
    kUrlJavascript = 7,
    kUrlLeafton = 8,  // the reader's own pages
    kUrlFtp = 9,
};

int ClassifyUrl(const char* url);

// Kinds that can serve as a base for relative links.
inline bool IsBaseKind(int kind) { return kind >= kUrlDrivePath && kind <= kUrlFile; }
// Kinds that are never followed.
inline bool IsUnfollowedKind(int kind) { return kind >= kUrlMailto && kind <= kUrlFtp; }

// The URL up to and including its last separator (empty when it has none);
// null when no output buffer is given.
char* MakeBaseUrl(const char* url, char* base);

// The link made absolute against the base, into out (kUrlSize bytes); null
// when the base cannot take it or the result would pass 2047 characters.
// linkStart receives where the link's own characters begin in out.
char* ResolveUrl(const char* base, const char* link, char* out, std::size_t* linkStart = nullptr);

// Dot segments removed, separators of paths turned into backslashes, file
// URLs made into paths. Escapes are left as they are: see DecodeEscapes.
char* NormalizeUrl(char* url);

// Replaces each %XY from position `from` on by its byte, once, in place;
// escapes of control bytes stay as written.
void DecodeEscapes(char* url, std::size_t from);

// A link as the converter follows it: resolved against the base, its own
// characters decoded when the result is a path or a file URL, normalised.
// Null when it cannot be resolved.
char* ResolveLinkUrl(const char* base, const char* link, char* out);

// A BASE element's URL, decoded and normalised like a link's; null when it
// is not absolute or does not fit 2047 characters.
char* MakeBaseElementUrl(const char* href, char* out);

// `from` into a buffer of kUrlSize bytes, cut to fit; the length copied.
inline std::size_t CopyUrl(char* to, const char* from) {
    std::size_t length = std::strlen(from);
    if (length >= kUrlSize) length = kUrlSize - 1;
    std::memcpy(to, from, length);
    to[length] = '\0';
    return length;
}

// Address up to the first '#' and the fragment after it (address may be
// url itself); false when either part would pass 2047 characters.
bool SplitFragment(const char* url, char* address, char* fragment);

// The last two labels of the host with its port, in lower case; empty for
// a URL without "//", as every local and network path is.
void GetSiteKey(const char* url, char* key);
bool IsSameSite(const char* url, const char* key);

// The characters after the last '.' of the final name (at most max - 1),
// optionally in lower case; empty when the name has no '.'.
void GetExtension(const char* path, char* out, std::size_t max, bool lowerCase);

// The CRC-32 register started at all ones, over the bytes with ASCII letters
// folded to lower case, without the final complement.
std::uint32_t LowerCaseCrc32(const char* text, std::size_t length);
std::uint32_t LowerCaseCrc32(const char* text);
// The same CRC, the text copied to `to` (`length` bytes, no NUL) meanwhile.
std::uint32_t CopyWithLowerCaseCrc32(const char* text, std::size_t length, std::uint8_t* to);

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsUrlSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace ebook
