/*
 * Turns the text of a link into one absolute address in the caller's buffer, and cuts addresses
 * into the pieces they are matched by. The kind from ClassifyUrl steers most of this: how base and
 * link are joined, whether escapes are decoded and which separators result. ResolveLinkUrl takes
 * the whole path, which is to resolve, decode and then normalise, in that order. Nothing is kept
 * between calls, and a link too long for its buffer is refused, not cut.
 */
#include "Url.h"

#include <cstring>

namespace ebook {
namespace {

constexpr std::size_t kMaxUrlLength = kUrlSize - 1;
constexpr std::size_t kSchemeEnd = 7;  // just past "http://" and "file://"

// Only `text` is folded, so `prefix` must be given in lower case.
bool HasPrefix(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text == '\0' || LowerAscii(*text) != *prefix) return false;
    return true;
}

// NUL gives -1 too, which keeps DecodeEscapes from reading past an escape cut off by the end of
// the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void TurnSlashesToBackslashes(char* text) {
    for (char* slash = std::strchr(text, '/'); slash; slash = std::strchr(slash + 1, '/')) *slash = '\\';
}

// Removes `count` characters at `at` from a string of `length` characters.
void Erase(char* text, std::size_t& length, std::size_t at, std::size_t count) {
    // The extra 1 moves the NUL along, so the string stays terminated.
    std::memmove(text + at, text + at + count, length - at - count + 1);
    length -= count;
}

// Whether a separator is followed by a dot anywhere; most URLs have none.
bool HasDotAfterSeparator(const char* url) {
    for (const char* dot = std::strchr(url, '.'); dot; dot = std::strchr(dot + 1, '.'))
        if (dot > url && IsUrlSeparator(dot[-1])) return true;
    return false;
}

// False when the URL had none to remove.
bool RemoveDotSegments(char* url) {
    if (!HasDotAfterSeparator(url)) return false;
    std::size_t length = std::strlen(url);
    std::size_t i = 0;
    // After a removal i stands on a separator again, so chains are undone one by one: in
    // "c:\a\b\..\..\x" first "b\..\" goes, then "a\..\", which leaves "c:\x". A final "." or ".."
    // without a separator after it stays.
    while (i < length) {
        if (!IsUrlSeparator(url[i])) {
            ++i;
            continue;
        }
        // The tests stop at the first mismatch, so looking ahead does not pass the NUL.
        if (url[i + 1] == '.' && url[i + 2] == '.' && IsUrlSeparator(url[i + 3])) {
            std::size_t p = i;
            while (p > 0 && !IsUrlSeparator(url[p - 1])) --p;
            // p - 1 is the previous separator, when there is one.
            if (p >= 2 && !IsUrlSeparator(url[p - 2])) {
                Erase(url, length, p, i + 4 - p);
                i = p - 1;
            } else {
                Erase(url, length, i + 1, 3);
            }
            continue;
        }
        if (url[i + 1] == '.' && IsUrlSeparator(url[i + 2])) {
            Erase(url, length, i + 1, 2);
            continue;
        }
        ++i;
    }
    return true;
}

// "file:" URLs become the paths they name.
void NormalizeFileUrl(char* url) {
    const std::size_t length = std::strlen(url);
    if (url[kSchemeEnd] == '/' && IsAsciiLetter(url[8]) && url[9] == '|') {
        url[0] = url[8];
        url[1] = ':';
        std::memmove(url + 2, url + 10, length - 10 + 1);
        TurnSlashesToBackslashes(url);
    } else if (url[kSchemeEnd] == '/' && url[8] == '/' && url[9] != '\0') {
        std::memmove(url, url + kSchemeEnd, length - kSchemeEnd + 1);
        TurnSlashesToBackslashes(url);
    } else if (url[kSchemeEnd] == '/' && IsAsciiLetter(url[8])) {
        // "file:///c:/..." stays as written.
    } else {
        std::memmove(url, url + kSchemeEnd, length - kSchemeEnd + 1);
    }
}

// Where a link that begins with a separator is written over the base, or
// kUrlSize when the base has no such place.
std::size_t RootOfBase(const char* base, std::size_t length, int kind) {
    switch (kind) {
    case kUrlDrivePath:
        // Keeps the drive, so "\x" over "c:\books\" gives "c:\x".
        return 2;
    case kUrlNetworkPath: {
        // After \\server\share, so the link stays on the base's share.
        std::size_t serverEnd = 2;
        while (serverEnd < length && !IsUrlSeparator(base[serverEnd])) ++serverEnd;
        if (serverEnd == 2 || serverEnd >= length) return kUrlSize;
        std::size_t shareEnd = serverEnd + 1;
        while (shareEnd < length && !IsUrlSeparator(base[shareEnd])) ++shareEnd;
        // A separator must follow the share; ResolveUrl has added one where the base lacked it.
        // For "\\srv\share\dir\" the result is 11.
        if (shareEnd == serverEnd + 1 || shareEnd >= length) return kUrlSize;
        return shareEnd;
    }
    case kUrlRooted:
        return 0;
    default: {
        std::size_t hostEnd = kSchemeEnd;
        while (hostEnd < length && !IsUrlSeparator(base[hostEnd])) ++hostEnd;
        return hostEnd >= kMaxUrlLength ? kUrlSize : hostEnd;
    }
    }
}

// HTTP URLs are left out, so their escapes stay as written.
bool IsDecodedKind(int kind) {
    return kind == kUrlDrivePath || kind == kUrlNetworkPath || kind == kUrlRooted || kind == kUrlFile;
}

}  // namespace

int ClassifyUrl(const char* url) {
    // A letter and colon with no separator after them, as in "c:x", make no drive path and end up
    // relative.
    if (IsAsciiLetter(url[0]) && url[1] == ':' && IsUrlSeparator(url[2])) return kUrlDrivePath;
    if (url[0] == '\\' && url[1] == '\\') return kUrlNetworkPath;
    // This takes "//srv/x" as well: only two backslashes make a network path.
    if (url[0] == '/') return kUrlRooted;
    // Every scheme below begins with one of these letters; most links are
    // relative and begin with none of them.
    switch (LowerAscii(url[0])) {
    case 'h':
    case 'f':
    case 'm':
    case 'j':
    case 'l':
        break;
    default:
        return kUrlRelative;
    }
    // A scheme added here is found only if its first letter also has a case above.
    static const struct {
        const char* prefix;
        int kind;
    } kSchemes[] = {{"http://", kUrlHttp},           {"file://", kUrlFile},       {"mailto:", kUrlMailto},
                    {"javascript:", kUrlJavascript}, {"leafton:", kUrlLeafton}, {"ftp://", kUrlFtp}};
    for (const auto& scheme : kSchemes)
        if (HasPrefix(url, scheme.prefix)) return scheme.kind;
    return kUrlRelative;
}

char* MakeBaseUrl(const char* url, char* base) {
    if (!base) return nullptr;
    const int kind = ClassifyUrl(url);
    const std::size_t from = (kind == kUrlHttp || kind == kUrlFile) ? kSchemeEnd : 0;
    const std::size_t length = strnlen(url, kMaxUrlLength);
    std::size_t end = 0;
    for (std::size_t i = from; i < length; ++i)
        if (IsUrlSeparator(url[i])) end = i + 1;
    std::memcpy(base, url, end);
    base[end] = '\0';
    return base;
}

char* ResolveUrl(const char* base, const char* link, char* out, std::size_t* linkStart) {
    const int linkKind = ClassifyUrl(link);
    const int baseKind = ClassifyUrl(base);
    const std::size_t linkLength = std::strlen(link);
    // An absolute link ignores the base. "/x" counts as absolute too, except over an HTTP base,
    // where it goes right after the host.
    if (linkKind != kUrlRelative && !(linkKind == kUrlRooted && baseKind == kUrlHttp)) {
        if (linkLength > kMaxUrlLength) return nullptr;
        std::memcpy(out, link, linkLength + 1);
        if (linkStart) *linkStart = 0;
        return out;
    }
    std::size_t length = std::strlen(base);
    if (length >= kMaxUrlLength - 1 || !IsBaseKind(baseKind)) return nullptr;
    // No NUL is written until the link is in place, so the steps below go by `length`. On a later
    // null return `out` already holds the base's characters.
    std::memcpy(out, base, length);
    const char last = length > 0 ? base[length - 1] : '\0';
    if (baseKind == kUrlDrivePath || baseKind == kUrlNetworkPath) {
        if (!IsUrlSeparator(last)) out[length++] = '\\';
    } else if (last != '/') {
        out[length++] = '/';
    }
    if (IsUrlSeparator(link[0])) {
        length = RootOfBase(out, length, baseKind);
        if (length >= kUrlSize) return nullptr;
    }
    // A link cut short would name another document.
    if (length + linkLength > kMaxUrlLength) return nullptr;
    std::memcpy(out + length, link, linkLength + 1);
    if (linkStart) *linkStart = length;
    return out;
}

namespace {

// `kind` is the URL's kind as it stands; of the steps here only the removal
// of dot segments can change it.
char* NormalizeClassifiedUrl(char* url, int kind) {
    if (RemoveDotSegments(url)) kind = ClassifyUrl(url);
    switch (kind) {
    case kUrlDrivePath:
    case kUrlNetworkPath:
        TurnSlashesToBackslashes(url);
        break;
    case kUrlHttp: {
        const std::size_t length = std::strlen(url);
        // A bare host gets its slash here; without one, MakeBaseUrl would find no separator and
        // return an empty base.
        if (!std::strchr(url + kSchemeEnd, '/') && length < kMaxUrlLength) {
            url[length] = '/';
            url[length + 1] = '\0';
        }
        break;
    }
    case kUrlFile:
        NormalizeFileUrl(url);
        break;
    default:
        break;
    }
    return url;
}

}  // namespace

char* NormalizeUrl(char* url) { return NormalizeClassifiedUrl(url, ClassifyUrl(url)); }

void DecodeEscapes(char* url, std::size_t from) {
    // Decoding in place works because an escape shrinks from three characters to one, so `write`
    // never overtakes `read`.
    char* write = std::strchr(url + from, '%');
    if (!write) return;
    for (const char* read = write; *read;) {
        if (read[0] == '%') {
            // The second digit is read only when the first is valid, so a "%" at the end is
            // harmless. "%41" gives 4 * 16 + 1 = 65, 'A'. "%2541" gives "%41" and is not decoded
            // again, since `read` has moved past it.
            const int high = HexValue(read[1]);
            const int low = high < 0 ? -1 : HexValue(read[2]);
            const int value = high * 16 + low;
            // A control byte, NUL above all, would cut or garble the path.
            if (low >= 0 && value >= 0x20 && value != 0x7F) {
                *write++ = static_cast<char>(value);
                read += 3;
                continue;
            }
        }
        *write++ = *read++;
    }
    *write = '\0';
}

char* ResolveLinkUrl(const char* base, const char* link, char* out) {
    std::size_t linkStart = 0;
    if (!ResolveUrl(base, link, out, &linkStart)) return nullptr;
    // The base was decoded when it was set; only the link's text is new.
    // Decoding leaves the kind as it is: no byte that makes a decoded kind
    // is a '%'.
    const int kind = ClassifyUrl(out);
    // Decoding must come before normalising: "%2E%2E/" is then removed like a plain "../".
    if (IsDecodedKind(kind)) DecodeEscapes(out, linkStart);
    return NormalizeClassifiedUrl(out, kind);
}

char* MakeBaseElementUrl(const char* href, char* out) {
    const int kind = ClassifyUrl(href);
    const std::size_t length = std::strlen(href);
    if (kind == kUrlRelative || length > kMaxUrlLength) return nullptr;
    std::memcpy(out, href, length + 1);
    // Here the whole text is new, so decoding starts at 0.
    if (IsDecodedKind(kind)) DecodeEscapes(out, 0);
    return NormalizeClassifiedUrl(out, kind);
}

bool SplitFragment(const char* url, char* address, char* fragment) {
    const char* hash = std::strchr(url, '#');
    const std::size_t addressLength = hash ? static_cast<std::size_t>(hash - url) : std::strlen(url);
    const std::size_t fragmentLength = hash ? std::strlen(hash + 1) : 0;
    if (addressLength > kMaxUrlLength || fragmentLength > kMaxUrlLength) return false;
    // When `address` is `url` itself, the NUL below lands on the '#'; the fragment behind it is
    // still intact when it is copied.
    std::memmove(address, url, addressLength);
    address[addressLength] = '\0';
    if (hash) std::memmove(fragment, hash + 1, fragmentLength);
    fragment[fragmentLength] = '\0';
    return true;
}

void GetSiteKey(const char* url, char* key) {
    key[0] = '\0';
    const char* slashes = std::strstr(url, "//");
    if (!slashes) return;
    const char* host = slashes + 2;
    const char* end = host;
    while (*end && *end != '/') ++end;
    const char* start = host;
    const char* lastDot = nullptr;
    for (const char* p = host; p < end; ++p) {
        if (*p != '.') continue;
        // `start` trails one dot behind: for "a.b.c:80" the second dot moves it to "b", so the key
        // is "b.c:80". A host with fewer than two dots is kept whole.
        if (lastDot) start = lastDot + 1;
        lastDot = p;
    }
    std::size_t length = static_cast<std::size_t>(end - start);
    // An overlong key loses its front, so the end of the host and the port still count.
    if (length > kSiteKeySize - 1) {
        start = end - (kSiteKeySize - 1);
        length = kSiteKeySize - 1;
    }
    for (std::size_t i = 0; i < length; ++i) key[i] = LowerAscii(start[i]);
    key[length] = '\0';
}

// `key` must come from GetSiteKey, as it is compared in lower case. URLs without "//" share the
// empty key and so match each other.
bool IsSameSite(const char* url, const char* key) {
    char own[kSiteKeySize];
    GetSiteKey(url, own);
    return std::strcmp(own, key) == 0;
}

void GetExtension(const char* path, char* out, std::size_t max, bool lowerCase) {
    if (max == 0) return;
    out[0] = '\0';
    const std::size_t length = std::strlen(path);
    // Walks back to just after the last '.', but no further than a separator or colon, so the dot
    // in "c:\a.b\file" is not taken for the file's.
    std::size_t i = length;
    while (i > 0 && path[i - 1] != '.' && !IsUrlSeparator(path[i - 1]) && path[i - 1] != ':') --i;
    if (i == 0 || path[i - 1] != '.') return;
    std::size_t n = 0;
    // One place is kept for the NUL: with `max` 4, "html" comes out as "htm".
    for (; i + n < length && n + 1 < max; ++n) out[n] = lowerCase ? LowerAscii(path[i + n]) : path[i + n];
    out[n] = '\0';
}

std::uint32_t LowerCaseCrc32(const char* text) { return LowerCaseCrc32(text, std::strlen(text)); }

}  // namespace ebook
