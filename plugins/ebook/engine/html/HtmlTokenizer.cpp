#include "HtmlTokenizer.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstddef>
#include <cstring>

#include "HostCalls.h"
#include "HtmlVocabulary.h"

namespace ebook {
namespace {

constexpr int kNoByte = -2;
constexpr std::size_t kMaxNameLength = 31;
constexpr std::size_t kLongestTagName = 10;  // BLOCKQUOTE
constexpr std::size_t kMaxValueLength = 2047;
constexpr std::size_t kMaxEntityBytes = 32;
constexpr int kMaxLeadingZeros = 1024;
constexpr int kMaxSignificantDigits = 4;

// Makes sure the `n` bytes at the window's start have been read ahead.
bool ReadAhead(DocumentBuilder& b, std::uint32_t n) {
    if (b.windowStart >= b.aheadStart && b.windowStart + n <= b.aheadStart + b.aheadFill) return true;
    const HostIoTable& host = *b.host;
    b.aheadFill = 0;
    if (b.inputAt != b.windowStart && !SeekTo(host, b.input, b.windowStart)) return false;
    const std::uint32_t count = std::min<std::uint32_t>(kReadAheadSize, b.inputLength - b.windowStart);
    b.inputAt = -1;
    if (!ReadExact(host, b.input, b.ahead, count)) return false;
    b.inputAt = std::int64_t{b.windowStart} + count;
    b.aheadStart = b.windowStart;
    b.aheadFill = count;
    return true;
}

// At the end the window is left as it is, so the bytes just read can
// still be given back.
bool FillWindow(DocumentBuilder& b) {
    const auto fill = static_cast<std::uint32_t>(b.windowFill);
    if (b.stringSource) {
        if (b.stringOffset + fill >= b.stringLength) return false;
        b.stringOffset += fill;
        std::uint32_t n = std::min<std::uint32_t>(kWindowSize, b.stringLength - b.stringOffset);
        std::memcpy(b.window, b.stringSource + b.stringOffset, n);
        b.windowFill = static_cast<std::int32_t>(n);
        b.readIndex = 0;
        return true;
    }
    if (!b.input || b.inputFailed || b.progressResult != 0 || b.windowStart + fill >= b.inputLength) return false;
    b.windowStart += fill;
    b.windowFill = 0;
    b.readIndex = 0;
    if (b.progress) {
        // In 64 bits: a large input would overflow the product.
        auto percent = static_cast<std::int32_t>(std::uint64_t{b.windowStart} * 100 / b.inputLength);
        b.progressResult = b.progress(b.progressUser, percent);
        if (b.progressResult != 0) return false;
    }
    const std::uint32_t n = std::min<std::uint32_t>(kWindowSize, b.inputLength - b.windowStart);
    if (!ReadAhead(b, n)) {
        b.inputFailed = true;
        return false;
    }
    std::memcpy(b.window, b.ahead + (b.windowStart - b.aheadStart), n);
    b.windowFill = static_cast<std::int32_t>(n);
    return true;
}

inline int Next(DocumentBuilder& b) {
    if (b.readIndex >= b.windowFill && !FillWindow(b)) return -1;
    return b.window[b.readIndex++];
}

int Fail(DocumentBuilder& b, int read) {
    UngetInputBytes(b, read);
    return '&';
}

// After "&#".
int DecodeNumericEntity(DocumentBuilder& b) {
    int read = 1;
    int c = Next(b);
    for (int zeros = 0; c == '0'; c = Next(b)) {
        ++read;
        if (++zeros == kMaxLeadingZeros) return Fail(b, read);
    }
    if (c < '1' || c > '9') return Fail(b, c >= 0 ? read + 1 : read);
    ++read;
    std::uint32_t value = static_cast<std::uint32_t>(c - '0');
    int digits = 1;
    for (;;) {
        c = Next(b);
        if (c < 0) break;
        ++read;
        if (c < '0' || c > '9') break;
        if (++digits > kMaxSignificantDigits) return Fail(b, read);
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 255) {
        int code = LookupCodePoint(value);
        if (code < 0) return Fail(b, read);
        value = static_cast<std::uint32_t>(code);
    }
    if (c >= 0 && c != ';') UngetInputBytes(b, 1);
    return static_cast<int>(value);
}

// Where the names of each first byte begin and end in the sorted table.
struct EntityRuns {
    std::uint8_t begin[256];
    std::uint8_t end[256];
};

const EntityRuns& EntityRunsByFirstByte() {
    static const EntityRuns runs = [] {
        static_assert(std::size(NamedEntityTable) < 256);
        EntityRuns r{};
        for (std::size_t i = std::size(NamedEntityTable); i-- > 0;) {
            const auto first = static_cast<unsigned char>(NamedEntityTable[i].name[0]);
            if (r.end[first] == 0) r.end[first] = static_cast<std::uint8_t>(i + 1);
            r.begin[first] = static_cast<std::uint8_t>(i);
        }
        return r;
    }();
    return runs;
}

// With the first byte after '&'. No name is a prefix of another, so the
// first complete match is the only one. The names that begin with the bytes
// read so far stand side by side in the sorted table: the first byte picks
// its run, each later byte narrows it.
int DecodeNamedEntity(DocumentBuilder& b, int first) {
    if (first == ';' || first == 0) return Fail(b, 1);
    const EntityRuns& runs = EntityRunsByFirstByte();
    const NamedEntity* begin = NamedEntityTable + runs.begin[first];
    const NamedEntity* end = NamedEntityTable + runs.end[first];
    std::size_t n = 1;
    int read = 1;
    for (;;) {
        if (begin == end) return Fail(b, read);
        if (begin->name[n] == 0) {
            int c = Next(b);
            if (c >= 0 && c != ';') UngetInputBytes(b, 1);
            return begin->code;
        }
        if (n == kMaxEntityBytes) return Fail(b, read);
        int c = Next(b);
        if (c < 0) return Fail(b, read);
        ++read;
        if (c == ';' || c == 0) return Fail(b, read);
        auto byteAt = [n](const NamedEntity& entry) { return static_cast<unsigned char>(entry.name[n]); };
        while (begin != end && byteAt(*begin) < c) ++begin;
        const NamedEntity* last = begin;
        while (last != end && byteAt(*last) == c) ++last;
        end = last;
        ++n;
    }
}

// The bytes that end a token, as a bit per byte value.
class StopBytes {
public:
    // White space and the bytes of the set (a NUL never stops), or with a
    // quote that quote alone.
    constexpr StopBytes(const char* stopSet, int quote) {
        if (quote >= 0) {
            Add(stops_, quote);
        } else {
            stops_[0] = kSpaces;
            for (const char* p = stopSet; p && *p; ++p) Add(stops_, static_cast<unsigned char>(*p));
        }
        for (int i = 0; i < 4; ++i) breaks_[i] = stops_[i];
        Add(breaks_, 0);
        Add(breaks_, '&');
    }
    constexpr bool Has(int c) const { return In(stops_, c); }
    // A stop, a NUL or an ampersand: the bytes a plain run ends at.
    constexpr bool Breaks(int c) const { return In(breaks_, c); }

private:
    static constexpr std::uint64_t kSpaces = std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                             std::uint64_t{1} << '\n' | std::uint64_t{1} << '\v' |
                                             std::uint64_t{1} << '\f' | std::uint64_t{1} << '\r';
    static constexpr void Add(std::uint64_t (&bits)[4], int c) { bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
    static constexpr bool In(const std::uint64_t (&bits)[4], int c) { return (bits[c >> 6] >> (c & 63)) & 1; }
    std::uint64_t stops_[4] = {};
    std::uint64_t breaks_[4] = {};
};

// The stops of a tag's name or an unquoted value, and of an attribute's
// name, made once.
constexpr StopBytes kStopsAtTagEnd(">", -1);
constexpr StopBytes kStopsAtEqualsOrTagEnd("=>", -1);
// What a byte of running text is: kept, white space, dropped (NUL), or
// markup (a tag or an entity begins).
enum class TextByte : std::uint8_t { kKept, kSpace, kNul, kMarkup };
constexpr auto kTextBytes = [] {
    std::array<TextByte, 256> kinds{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) kinds[c] = TextByte::kSpace;
    kinds[0] = TextByte::kNul;
    kinds['<'] = kinds['&'] = TextByte::kMarkup;
    return kinds;
}();

// Copies bytes up to one of the stops; at most max are kept, and `length`
// receives the length of what was kept as a C string (a kept NUL ends it).
// `first`, when given, is the token's first byte and is kept without a stop
// test. The loaded window is scanned in place, a run of plain bytes at a
// time; only an entity goes through the byte reader.
int ReadInto(DocumentBuilder& b, int first, const StopBytes& stops, bool decode, char* buffer, std::size_t max,
             std::size_t& length) {
    std::size_t n = 0;
    bool keptNul = false;
    auto keep = [&](int character) {
        if (n < max) buffer[n++] = static_cast<char>(character);
        keptNul = keptNul || character == 0;
    };
    auto finish = [&](int stop) {
        buffer[n] = 0;
        length = keptNul ? std::strlen(buffer) : n;
        return stop;
    };
    if (first != kNoByte) {
        if (first < 0) {
            buffer[0] = 0;
            length = 0;
            return -1;
        }
        keep((decode && first == '&') ? DecodeEntity(b) : first);
    }
    for (;;) {
        if (b.readIndex >= b.windowFill && !FillWindow(b)) break;
        const std::uint8_t* const window = b.window;
        const std::int32_t fill = b.windowFill;
        std::int32_t i = b.readIndex;
        for (; i < fill; ++i) {
            const int c = window[i];
            if (stops.Breaks(c)) break;
            if (n < max) buffer[n++] = static_cast<char>(c);
        }
        if (i == fill) {
            b.readIndex = i;
            continue;
        }
        const int c = window[i];
        b.readIndex = i + 1;
        if (stops.Has(c)) return finish(c);
        keep((decode && c == '&') ? DecodeEntity(b) : c);
    }
    return finish(-1);
}

// Copies the n bytes at `from`. Most tag names, attribute names and values
// are a few letters: one copy of a fixed kShortNameCopy bytes costs less
// than a copy of their length. Every name and value is read from the window
// or from a buffer with that much room after it, and copied to the tag's
// name or the attribute store, which have it too; the bytes past n are
// free room.
void CopyShortName(char* to, const char* from, std::size_t n) {
    if (n < kShortNameCopy)
        std::memcpy(to, from, kShortNameCopy);
    else
        std::memcpy(to, from, n);
}

// `stored` receives the length of the copy.
const char* StoreString(DocumentBuilder& b, const char* text, std::size_t length, std::size_t& stored) {
    stored = 0;
    std::size_t room = kAttributeStoreSize - static_cast<std::size_t>(b.storeFill);
    if (length == 0 || room < 2) return "";
    std::size_t n = std::min(length, room - 1);
    char* at = b.attributeStore + b.storeFill;
    CopyShortName(at, text, n);
    at[n] = 0;
    b.storeFill += static_cast<std::int32_t>(n + 1);
    stored = n;
    return at;
}

// The lengths are those of the C strings. Inline in the plain tag reader,
// where a call would cost more than the copies it makes.
[[gnu::always_inline]] inline void StoreAttribute(DocumentBuilder& b, const char* name, std::size_t nameLength,
                                                  const char* value, std::size_t valueLength) {
    if (nameLength == 0 || b.attributeCount >= kMaxAttributes) return;
    AttributePair& pair = b.attributes[b.attributeCount++];
    std::size_t stored = 0;
    pair.name = StoreString(b, name, nameLength, stored);
    pair.value = StoreString(b, value, valueLength, stored);
    pair.valueLength = static_cast<std::uint32_t>(stored);
    pair.id = LookupAttribute(pair.name);
}

void TrimTrailingBlanks(char* text, std::size_t& length) {
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) text[--length] = 0;
}

// After "<!--" and one white-space byte.
void ReadComment(DocumentBuilder& b) {
    std::size_t n = 0;
    bool quoted = false;
    int dashes = 0;
    for (int c = Next(b); c >= 0; c = Next(b)) {
        if (c == '>' && !quoted && dashes >= 2) break;
        if (c == '"') quoted = !quoted;
        dashes = c == '-' ? dashes + 1 : 0;
        if (n < kAttributeStoreSize - 1) b.attributeStore[n++] = static_cast<char>(c);
    }
    b.attributeStore[n] = 0;
    b.storeFill = static_cast<std::int32_t>(n + 1);
    // A NUL read from the comment ends its text.
    b.attributes[0] = {"", b.attributeStore, kAttrUnknown, static_cast<std::uint32_t>(std::strlen(b.attributeStore))};
    b.attributeCount = 1;
}

bool IsQuote(int c) { return c == '"' || c == '\''; }

inline int SkipSpace(DocumentBuilder& b) {
    for (;;) {
        const int c = Next(b);
        if (c < 0 || kTextBytes[static_cast<std::uint8_t>(c)] != TextByte::kSpace) return c;
    }
}

// The bytes that send a tag to the general reader: quotes, entities and
// NULs; and the '>' that ends it.
enum class TagByte : std::uint8_t { kPlain, kSpace, kEnd, kGeneral };
constexpr auto kTagBytes = [] {
    std::array<TagByte, 256> kinds{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) kinds[c] = TagByte::kSpace;
    kinds['>'] = TagByte::kEnd;
    for (unsigned char c : {'"', '\'', '&', '\0'}) kinds[c] = TagByte::kGeneral;
    return kinds;
}();

// Most tags are a name and a few unquoted attributes, whole in the loaded
// window: these are read straight from it, with the very steps of the
// general reader and without its byte-by-byte calls. False, with the input
// where it was, for any other tag; the tag's name and attributes may then
// hold part of it.
bool ReadPlainTag(DocumentBuilder& b) {
    std::uint8_t* const window = b.window;
    const std::uint8_t* p = window + b.readIndex;
    // The window's end counts as a byte for the general reader: a NUL put
    // after the loaded bytes stops every scan there, with no test of the
    // end at each byte.
    window[b.windowFill] = 0;
    TagByte kind = TagByte::kPlain;
    auto next = [&] { return kind = kTagBytes[*p]; };
    auto skipSpace = [&] {
        while (next() == TagByte::kSpace) ++p;
    };
    auto finish = [&] {
        b.readIndex = static_cast<std::int32_t>(p + 1 - window);
        return true;
    };
    auto text = [](const std::uint8_t* at) { return reinterpret_cast<const char*>(at); };
    skipSpace();
    if (kind == TagByte::kGeneral || (kind == TagByte::kPlain && *p == '!')) return false;
    if (kind == TagByte::kEnd) return finish();
    const std::uint8_t* const tagName = p;
    while (next() == TagByte::kPlain) ++p;
    if (kind == TagByte::kGeneral) return false;
    const std::size_t tagLength = std::min<std::size_t>(static_cast<std::size_t>(p - tagName), kMaxNameLength);
    static_assert(kTagNameSize >= kShortNameCopy);
    CopyShortName(b.tagName, text(tagName), tagLength);
    b.tagName[tagLength] = 0;
    if (kind == TagByte::kEnd) return finish();
    ++p;
    for (;;) {
        skipSpace();
        if (kind == TagByte::kGeneral) return false;
        if (kind == TagByte::kEnd) return finish();
        // An attribute's first byte belongs to its name whatever it is.
        const std::uint8_t* const name = p++;
        while (next() == TagByte::kPlain && *p != '=') ++p;
        if (kind == TagByte::kGeneral) return false;
        const std::size_t nameLength = std::min<std::size_t>(static_cast<std::size_t>(p - name), kMaxNameLength);
        int after = kind == TagByte::kEnd ? '>' : *p++;
        if (kTagBytes[static_cast<std::uint8_t>(after)] == TagByte::kSpace) {
            skipSpace();
            if (kind == TagByte::kGeneral) return false;
            after = kind == TagByte::kEnd ? '>' : *p++;
        }
        if (after != '=') {
            StoreAttribute(b, text(name), nameLength, "", 0);
            if (after == '>') return finish();
            --p;
            continue;
        }
        skipSpace();
        if (kind == TagByte::kGeneral) return false;
        if (kind == TagByte::kEnd) {
            StoreAttribute(b, text(name), nameLength, "", 0);
            return finish();
        }
        // Spaces end the value, so it has no blanks to trim; a window holds
        // less than the longest value.
        static_assert(kWindowSize <= kMaxValueLength);
        const std::uint8_t* const value = p++;
        while (next() == TagByte::kPlain) ++p;
        if (kind == TagByte::kGeneral) return false;
        StoreAttribute(b, text(name), nameLength, text(value), static_cast<std::size_t>(p - value));
        if (kind == TagByte::kEnd) return finish();
        ++p;
    }
}

}  // namespace

bool IsHtmlSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int NextInputByte(DocumentBuilder& b) { return Next(b); }

int UngetInputBytes(DocumentBuilder& b, int n) {
    if (n <= b.readIndex) {
        b.readIndex -= n;
        return n;
    }
    std::uint32_t shortfall = static_cast<std::uint32_t>(n - b.readIndex);
    std::uint32_t& base = b.stringSource ? b.stringOffset : b.windowStart;
    if (shortfall > base) return -1;
    base -= shortfall;
    b.readIndex = 0;
    b.windowFill = 0;
    return n;
}

std::uint32_t GetInputPosition(const DocumentBuilder& b) {
    return (b.stringSource ? b.stringOffset : b.windowStart) + static_cast<std::uint32_t>(b.readIndex);
}

void SetInputPosition(DocumentBuilder& b, std::uint32_t position) {
    std::uint32_t& base = b.stringSource ? b.stringOffset : b.windowStart;
    // Inside the loaded window only the read index moves: no new read.
    if (position >= base && position - base <= static_cast<std::uint32_t>(b.windowFill)) {
        b.readIndex = static_cast<std::int32_t>(position - base);
        return;
    }
    base = position;
    b.readIndex = 0;
    b.windowFill = 0;
}

void BeginStringInput(DocumentBuilder& b, const char* text, std::uint32_t length) {
    b.windowStart += static_cast<std::uint32_t>(b.readIndex);
    b.stringSource = reinterpret_cast<const std::uint8_t*>(text);
    b.stringLength = length;
    b.stringOffset = 0;
    b.readIndex = 0;
    b.windowFill = 0;
}

void EndStringInput(DocumentBuilder& b) {
    b.stringSource = nullptr;
    b.readIndex = 0;
    b.windowFill = 0;
}

int SkipInputSpace(DocumentBuilder& b) { return SkipSpace(b); }

std::size_t ReadInputHead(DocumentBuilder& b, const std::uint8_t*& head) {
    ResetInput(b);
    head = b.ahead;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(kReadAheadSize, b.inputLength));
    if (!b.input || n == 0 || !ReadAhead(b, n)) return 0;
    return n;
}

int ReadTokenUntil(DocumentBuilder& b, const char* stopSet, char* buffer, std::size_t max) {
    std::size_t length = 0;
    return ReadInto(b, kNoByte, StopBytes(stopSet, -1), false, buffer, max, length);
}

int ReadTokenToQuote(DocumentBuilder& b, int quote, char* buffer, std::size_t max) {
    std::size_t length = 0;
    return ReadInto(b, kNoByte, StopBytes(nullptr, quote), false, buffer, max, length);
}

int ReadValueUntil(DocumentBuilder& b, const char* stopSet, char* buffer, std::size_t max) {
    std::size_t length = 0;
    return ReadInto(b, kNoByte, StopBytes(stopSet, -1), true, buffer, max, length);
}

int ReadValueToQuote(DocumentBuilder& b, int quote, char* buffer, std::size_t max) {
    std::size_t length = 0;
    return ReadInto(b, kNoByte, StopBytes(nullptr, quote), true, buffer, max, length);
}

int DecodeEntity(DocumentBuilder& b) {
    int c = Next(b);
    if (c < 0) return '&';
    if (c == '#') return DecodeNumericEntity(b);
    return DecodeNamedEntity(b, c);
}

namespace {

// The loaded window is scanned in place; only an entity goes through the
// byte reader. A run of white space is one space, none after a space.
[[gnu::noinline]] RunEnd ReadTextRun(DocumentBuilder& b, std::int32_t& spaceFlag, std::uint8_t* buffer,
                                     std::size_t max, std::size_t& length) {
    std::size_t n = 0;
    bool afterSpace = spaceFlag != 0;
    // True when the buffer is full.
    auto put = [&](int c) {
        switch (kTextBytes[c]) {
        case TextByte::kSpace:
            if (!afterSpace) buffer[n++] = ' ';
            afterSpace = true;
            break;
        case TextByte::kNul:
            afterSpace = false;
            break;
        default:
            buffer[n++] = static_cast<std::uint8_t>(c);
            afterSpace = false;
            break;
        }
        return n >= max;
    };
    auto finish = [&](RunEnd end) {
        length = n;
        spaceFlag = afterSpace ? 1 : 0;
        return end;
    };
    for (;;) {
        if (b.readIndex >= b.windowFill && !FillWindow(b)) return finish(RunEnd::kEnd);
        const std::uint8_t* const window = b.window;
        const std::int32_t fill = b.windowFill;
        std::int32_t i = b.readIndex;
        int c = 0;
        while (i < fill) {
            // Words and the spaces between them go in one tight stretch, as
            // far as the window and the buffer allow: each byte stores at
            // most one.
            const std::int32_t stop = i + static_cast<std::int32_t>(
                                              std::min<std::size_t>(static_cast<std::size_t>(fill - i), max - n));
            const std::uint8_t* from = window + i;
            const std::uint8_t* const until = window + stop;
            std::uint8_t* to = buffer + n;
            for (; from != until; ++from) {
                const std::uint8_t kept = *from;
                const TextByte kind = kTextBytes[kept];
                if (kind == TextByte::kKept) {
                    *to++ = kept;
                    afterSpace = false;
                } else if (kind == TextByte::kSpace) {
                    if (!afterSpace) *to++ = ' ';
                    afterSpace = true;
                } else {
                    break;
                }
            }
            i = static_cast<std::int32_t>(from - window);
            n = static_cast<std::size_t>(to - buffer);
            if (n >= max) {
                b.readIndex = i;
                return finish(RunEnd::kFull);
            }
            if (i == fill) break;
            c = window[i];
            if (kTextBytes[c] == TextByte::kMarkup) break;
            ++i;
            if (put(c)) {
                b.readIndex = i;
                return finish(RunEnd::kFull);
            }
        }
        if (i == fill) {
            b.readIndex = i;
            continue;
        }
        b.readIndex = i + 1;
        if (c == '<') return finish(RunEnd::kTag);
        if (put(DecodeEntity(b))) return finish(RunEnd::kFull);
    }
}

}  // namespace

RunEnd ReadText(DocumentBuilder& b, std::int32_t& spaceFlag, std::uint8_t* buffer, std::size_t max,
                std::size_t& length) {
    // Tags often follow one another with no text between them: these need
    // none of the run reader's registers.
    if (b.readIndex < b.windowFill && b.window[b.readIndex] == '<') {
        ++b.readIndex;
        length = 0;
        spaceFlag = spaceFlag != 0 ? 1 : 0;
        return RunEnd::kTag;
    }
    return ReadTextRun(b, spaceFlag, buffer, max, length);
}

RunEnd ReadPreformattedText(DocumentBuilder& b, std::uint8_t* buffer, std::size_t max, std::size_t& length) {
    length = 0;
    for (;;) {
        int c = Next(b);
        if (c < 0) return RunEnd::kEnd;
        if (c == '<') return RunEnd::kTag;
        if (c == '&') c = DecodeEntity(b);
        if (c != 0 && c != '\r') buffer[length++] = static_cast<std::uint8_t>(c);
        if (length >= max) return RunEnd::kFull;
    }
}

int ReadTag(DocumentBuilder& b) {
    auto clear = [&b] {
        b.attributeCount = 0;
        b.storeFill = 0;
        b.tagName[0] = 0;
    };
    clear();
    if (ReadPlainTag(b)) return 1;
    clear();
    int c = SkipSpace(b);
    if (c < 0 || c == '>') return 1;
    std::size_t length = 0;
    int stop = ReadInto(b, c, kStopsAtTagEnd, false, b.tagName, kMaxNameLength, length);
    if (stop < 0 || stop == '>') return 1;
    if (b.tagName[0] == '!' && std::strcmp(b.tagName, "!--") == 0) {
        ReadComment(b);
        return 1;
    }
    char name[kMaxNameLength + 1 + kShortNameCopy];
    char value[kMaxValueLength + 1 + kShortNameCopy];
    for (;;) {
        c = SkipSpace(b);
        if (c < 0 || c == '>') return 1;
        name[0] = 0;
        value[0] = 0;
        std::size_t nameLength = 0;
        std::size_t valueLength = 0;
        int after;
        if (IsQuote(c)) {
            int first = SkipSpace(b);
            if (first < 0) return 1;
            if (first != c &&
                ReadInto(b, first, StopBytes(nullptr, c), false, name, kMaxNameLength, nameLength) < 0) {
                StoreAttribute(b, name, nameLength, "", 0);
                return 1;
            }
            after = Next(b);
        } else {
            after = ReadInto(b, c, kStopsAtEqualsOrTagEnd, false, name, kMaxNameLength, nameLength);
        }
        if (IsHtmlSpace(after)) after = SkipSpace(b);
        if (after != '=') {
            StoreAttribute(b, name, nameLength, "", 0);
            if (after < 0 || after == '>') return 1;
            UngetInputBytes(b, 1);
            continue;
        }
        c = SkipSpace(b);
        if (c < 0 || c == '>') {
            StoreAttribute(b, name, nameLength, "", 0);
            return 1;
        }
        bool complete = false;
        if (IsQuote(c)) {
            int first = SkipSpace(b);
            if (first < 0) {
                complete = true;
            } else if (first != c &&
                       ReadInto(b, first, StopBytes(nullptr, c), true, value, kMaxValueLength, valueLength) < 0) {
                complete = true;
            } else {
                int next = Next(b);
                if (next < 0 || next == '>')
                    complete = true;
                else if (!IsHtmlSpace(next))
                    UngetInputBytes(b, 1);
            }
        } else {
            int end = ReadInto(b, c, kStopsAtTagEnd, true, value, kMaxValueLength, valueLength);
            complete = end < 0 || end == '>';
        }
        TrimTrailingBlanks(value, valueLength);
        StoreAttribute(b, name, nameLength, value, valueLength);
        if (complete) return 1;
    }
}

bool MatchEndTag(DocumentBuilder& b, int tagId) {
    b.attributeCount = 0;
    b.storeFill = 0;
    b.tagName[0] = 0;
    std::uint32_t position = GetInputPosition(b);
    if (SkipInputSpace(b) == '/') {
        // A name longer than any element's cannot match; reading on to its
        // end would only be given back, and content full of "</x" would be
        // read again from every '<'.
        char name[kLongestTagName + 3] = "/";
        std::size_t n = 1;
        int c = Next(b);
        for (; c >= 0 && c != '>' && !IsHtmlSpace(c) && n <= kLongestTagName + 1; c = Next(b))
            name[n++] = static_cast<char>(c);
        name[n] = 0;
        bool isEndTag = false;
        if (n <= kLongestTagName + 1 && LookupTag(name, isEndTag) == tagId) {
            while (c >= 0 && c != '>') c = Next(b);
            return true;
        }
    }
    SetInputPosition(b, position);
    return false;
}

int GetAlignAttribute(const DocumentBuilder& b) {
    const char* align = GetAttribute(b, kAttrAlign);
    if (!align) return -1;
    if (EqualsIgnoringCase(align, "LEFT")) return 0;
    if (EqualsIgnoringCase(align, "CENTER")) return 1;
    if (EqualsIgnoringCase(align, "RIGHT")) return 2;
    return -1;
}

bool InsertText(DocumentBuilder& b, const char* text) {
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    BeginStringInput(b, text, length);
    b.spaceFlag = 1;
    bool ok = true;
    for (int i = 0; i < 1024; ++i) {
        if (b.outputFill == kOutputBufferSize) ok = FlushOutput(b) && ok;
        std::size_t room = kOutputBufferSize - b.outputFill;
        std::size_t max = std::min<std::size_t>(std::max<std::uint32_t>(length, 1), room);
        std::size_t got = 0;
        RunEnd end = ReadText(b, b.spaceFlag, b.outputBuffer + b.outputFill, max, got);
        b.outputFill = static_cast<std::uint16_t>(b.outputFill + got);
        b.textOffset += static_cast<std::uint32_t>(got);
        if (end == RunEnd::kEnd) break;
    }
    EndStringInput(b);
    return ok;
}

}  // namespace ebook
