#pragma once
// The URL strings of linked documents: kinds, bases, resolving, normalising,
// fragments, site keys, extensions and the case-blind CRC by which URLs,
// fragments and anchor names are matched. Every string is a byte string of
// at most 2047 characters and a NUL; nothing here allocates.
#include <array>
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
// folded to lower case, without the final complement. The forms with a
// length, and the one that copies, are inline below.
std::uint32_t LowerCaseCrc32(const char* text);

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsUrlSeparator(char c) { return c == '/' || c == '\\'; }

// The case-blind CRC is inline: most of the names and URLs it is taken of
// are short enough that a call would cost a good part of it.
namespace folded_crc {

// Slicing by four: table k advances the register over a byte followed by k
// zero bytes, so four bytes cost four lookups and no loop-carried shifts.
using Tables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr Tables MakeTables() {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::size_t k = 1; k < 4; ++k)
        for (std::uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

inline constexpr Tables kTables = MakeTables();

// Four bytes, little-endian, with ASCII capitals turned to lower case at
// once: a byte gets 0x20 when its low seven bits lie in 'A'..'Z' and its top
// bit is clear. No sum carries into the next byte.
inline std::uint32_t LowerFourBytes(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const std::uint32_t word = bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                               std::uint32_t{bytes[3]} << 24;
    const std::uint32_t low = word & 0x7F7F7F7Fu;
    const std::uint32_t atLeastA = low + 0x3F3F3F3Fu;
    const std::uint32_t pastZ = low + 0x25252525u;
    const std::uint32_t capitals = atLeastA & ~pastZ & ~word & 0x80808080u;
    return word | capitals >> 2;
}

// The CRC of the text folded to lower case; the text itself, as it is, is
// copied to `to` on the way when kCopy.
template <bool kCopy>
[[gnu::always_inline]] inline std::uint32_t Folded(const char* text, std::size_t length, std::uint8_t* to) {
    const Tables& t = kTables;
    std::uint32_t crc = 0xFFFFFFFFu;
    std::size_t i = 0;
    // Each byte is read before it is copied: a copy made first might have
    // changed it, for all the compiler knows, so it would be read again.
    for (; i + 4 <= length; i += 4) {
        crc ^= LowerFourBytes(text + i);
        if constexpr (kCopy) std::memcpy(to + i, text + i, 4);
        crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
    }
    for (; i < length; ++i) {
        const char c = text[i];
        if constexpr (kCopy) to[i] = static_cast<std::uint8_t>(c);
        crc = t[0][(crc ^ static_cast<std::uint8_t>(LowerAscii(c))) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

}  // namespace folded_crc

inline std::uint32_t LowerCaseCrc32(const char* text, std::size_t length) {
    return folded_crc::Folded<false>(text, length, nullptr);
}

// The same CRC, the text copied to `to` (`length` bytes, no NUL) meanwhile.
inline std::uint32_t CopyWithLowerCaseCrc32(const char* text, std::size_t length, std::uint8_t* to) {
    return folded_crc::Folded<true>(text, length, to);
}

}  // namespace ebook
