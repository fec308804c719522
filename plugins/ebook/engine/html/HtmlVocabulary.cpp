/*
 * Turns names and code points met in HTML into small numbers. Tags and attributes go through
 * hashed indexes built from the two name tables, characters above 255 through a binary search, and
 * list types through plain compares. An id is a position in its table, so each table must keep the
 * order of its enum in the header. The indexes are filled once at load and only read afterwards,
 * so lookups change no shared state. A name or code point that matches nothing gives -1.
 */
#include "HtmlVocabulary.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>

namespace ebook {
namespace {

constexpr int FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Stops at the first difference or at the NUL both texts share. A shorter text differs at its own
// NUL: "disc" against "discs" gives 0 - 115 = -115, while "DISC" against "disc" gives 0.
int CompareFolded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = FoldAscii(static_cast<unsigned char>(*a));
        int y = FoldAscii(static_cast<unsigned char>(*b));
        if (x != y || x == 0) return x - y;
    }
}

// Worked out at compile time, so it is ready before the indexes below are constructed at load.
constexpr auto kFolded = [] {
    std::array<std::uint8_t, 256> folded{};
    for (int c = 0; c < 256; ++c) folded[c] = static_cast<std::uint8_t>(FoldAscii(static_cast<unsigned char>(c)));
    return folded;
}();

// Names found by a hash of their folded bytes in an open-addressed table,
// so a tag costs one pass over its name rather than a search of compares.
// Folding lower-cases ASCII letters alone, as CompareFolded does. A name is
// held as two words of its folded bytes padded with NULs, so it is hashed
// and compared a word at a time.
template <std::size_t N>
class FoldedNameIndex {
public:
    explicit FoldedNameIndex(const char* const (&table)[N]) {
        std::fill(std::begin(slots_), std::end(slots_), -1);
        for (std::size_t id = 0; id < N; ++id) {
            Name& name = names_[id];
            // The result is not looked at here, so a name added to a table must be at most 15
            // bytes long.
            Fold(table[id], name);
            // A taken slot sends the name on to the next free one, wrapping at the end. Nothing is
            // ever removed, so an empty slot on this path proves to Search that a name is absent.
            std::size_t slot = SlotOf(name);
            while (slots_[slot] >= 0) slot = (slot + 1) & kMask;
            slots_[slot] = static_cast<std::int16_t>(id);
        }
        std::fill(std::begin(oneByte_), std::end(oneByte_), -1);
        // Has to follow the filling of the slots, since it asks Search about each one-byte text.
        // In the tag index both 'A' and 'a' get the id of "A". Entry 0, the empty text, keeps -1.
        for (int c = 1; c < 256; ++c) {
            const char text[2] = {static_cast<char>(c), 0};
            oneByte_[c] = static_cast<std::int16_t>(Search(text));
        }
    }

    int Find(const char* text) const {
        // The most frequent elements (A, P, B, I) have one-letter names.
        if (text[0] != 0 && text[1] == 0) return FindOneByte(static_cast<unsigned char>(text[0]));
        return Search(text);
    }

    int FindOneByte(unsigned char c) const { return oneByte_[c]; }

private:
    int Search(const char* text) const {
        Name folded;
        if (!Fold(text, folded)) return -1;
        // Different names can start at the same slot, so both words are compared before an id is
        // given back.
        for (std::size_t slot = SlotOf(folded); slots_[slot] >= 0; slot = (slot + 1) & kMask) {
            const Name& name = names_[slots_[slot]];
            if (name.words[0] == folded.words[0] && name.words[1] == folded.words[1]) return slots_[slot];
        }
        return -1;
    }

    // Wider than every name in the tables.
    static constexpr std::size_t kWidth = 16;
    static constexpr std::size_t kSlots = 256;   // a power of two, well above N
    static constexpr std::size_t kMask = kSlots - 1;
    // Keeps more than half the slots empty, so the loop in Search is sure to meet one and end.
    static_assert(N * 2 < kSlots);

    // Must start zeroed: Fold ORs its bytes in, and the zeros it leaves are the padding that makes
    // equal names equal as words.
    struct Name {
        std::uint64_t words[2] = {};
    };

    // False for a text too long to be any name.
    static bool Fold(const char* text, Name& name) {
        for (std::size_t length = 0; text[length]; ++length) {
            // Fifteen bytes fit and a sixteenth is refused, so the last byte of the second word
            // stays NUL.
            if (length == kWidth - 1) return false;
            const std::uint64_t c = kFolded[static_cast<unsigned char>(text[length])];
            // In "blockquote" the 'b' goes to the low byte of word 0 and the 't', at index 8, to
            // the low byte of word 1. Shifting keeps this layout the same on machines of either
            // byte order.
            name.words[length >> 3] |= c << ((length & 7) * 8);
        }
        return true;
    }

    static std::size_t SlotOf(const Name& name) {
        const std::uint64_t mixed = name.words[0] * 0x9E3779B97F4A7C15u ^ name.words[1] * 0xC2B2AE3D27D4EB4Fu;
        // The top byte of a product depends on all the bytes below it. It spans 0 to 255, just the
        // slots there are, so a larger kSlots would need a smaller shift to be used evenly.
        return static_cast<std::size_t>(mixed >> 56) & kMask;
    }

    Name names_[N];
    // The id held in each slot, or -1 for an empty one.
    std::int16_t slots_[kSlots];
    std::int16_t oneByte_[256];
};

}  // namespace

const char* const TagTable[kTagCount] = {
    "A", "ADDRESS", "APPLET", "AREA", "B", "BASE", "BASEFONT", "BIG", "BLINK", "BLOCKQUOTE", "BODY", "BR",
    "CAPTION", "CENTER", "CITE", "CODE", "DD", "DIR", "DIV", "DL", "DT", "EM", "EMBED", "FONT", "FORM", "FRAME",
    "FRAMESET", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD", "HR", "HTML", "I", "ILAYER", "IMAGE", "IMG", "INPUT",
    "ISINDEX", "KBD", "KEYGEN", "LAYER", "LI", "LINK", "MAP", "MENU", "META", "MULTICOL", "NOBR", "NOEMBED",
    "NOFRAMES", "NOLAYER", "NOSCRIPT", "OBJECT", "OL", "OPTION", "P", "PARAM", "PLAINTEXT", "PRE", "S", "SCRIPT",
    "SELECT", "SERVER", "SMALL", "SPACER", "SPAN", "STRIKE", "STRONG", "STYLE", "SUB", "SUP", "TABLE", "TD",
    "TEXTAREA", "TH", "TITLE", "TR", "TT", "U", "UL", "VAR", "WBR", "X-LEAFTON", "XMP",
};

const char* const AttributeTable[kAttributeCount] = {
    "ALIGN", "ALT", "BORDER", "CELLPADDING", "CELLSPACING", "COLS", "COLSPAN", "COORDS", "FACE", "HEIGHT",
    "HREF", "HSPACE", "HTML", "NAME", "NOHREF", "NOSHADE", "NOWRAP", "ORDER", "ROWSPAN", "SHAPE", "SIZE",
    "SRC", "START", "TYPE", "USEMAP", "VALIGN", "VALUE", "VSPACE", "WEIGHT", "WIDTH", "WRAP",
};

// Sorted by the bytes of the name, as the entity reader's search needs.
const NamedEntity NamedEntityTable[127] = {
    {"AElig", 0xC6}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Agrave", 0xC0}, {"Aring", 0xC5},
    {"Atilde", 0xC3}, {"Auml", 0xC4}, {"Ccedil", 0xC7}, {"Dagger", 0x87}, {"ETH", 0xD0},
    {"Eacute", 0xC9}, {"Ecirc", 0xCA}, {"Egrave", 0xC8}, {"Euml", 0xCB}, {"Iacute", 0xCD},
    {"Icirc", 0xCE}, {"Igrave", 0xCC}, {"Iuml", 0xCF}, {"Ntilde", 0xD1}, {"OElig", 0x8C},
    {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Ograve", 0xD2}, {"Oslash", 0xD8}, {"Otilde", 0xD5},
    {"Ouml", 0xD6}, {"Scaron", 0x8A}, {"THORN", 0xDE}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},
    {"Ugrave", 0xD9}, {"Uuml", 0xDC}, {"Yacute", 0xDD}, {"Yuml", 0x9F}, {"aacute", 0xE1},
    {"acirc", 0xE2}, {"acute", 0xB4}, {"aelig", 0xE6}, {"agrave", 0xE0}, {"amp", 0x26},
    {"aring", 0xE5}, {"atilde", 0xE3}, {"auml", 0xE4}, {"bdquo", 0x84}, {"brvbar", 0xA6},
    {"bull", 0x95}, {"ccedil", 0xE7}, {"cedil", 0xB8}, {"cent", 0xA2}, {"circ", 0x88},
    {"clubs", 0x8E}, {"copy", 0xA9}, {"curren", 0xA4}, {"dagger", 0x86}, {"deg", 0xB0},
    {"diams", 0x8D}, {"divide", 0xF7}, {"eacute", 0xE9}, {"ecirc", 0xEA}, {"egrave", 0xE8},
    {"eth", 0xF0}, {"euml", 0xEB}, {"frac12", 0xBD}, {"frac14", 0xBC}, {"frac34", 0xBE},
    {"gt", 0x3E}, {"hearts", 0x8F}, {"hellip", 0x85}, {"iacute", 0xED}, {"icirc", 0xEE},
    {"iexcl", 0xA1}, {"igrave", 0xEC}, {"iquest", 0xBF}, {"iuml", 0xEF}, {"laquo", 0xAB},
    {"ldquo", 0x93}, {"lsaquo", 0x8B}, {"lsquo", 0x91}, {"lt", 0x3C}, {"macr", 0xAF},
    {"mdash", 0x97}, {"micro", 0xB5}, {"middot", 0xB7}, {"nbsp", 0xA0}, {"ndash", 0x96},
    {"not", 0xAC}, {"ntilde", 0xF1}, {"oacute", 0xF3}, {"ocirc", 0xF4}, {"oelig", 0x9C},
    {"ograve", 0xF2}, {"ordf", 0xAA}, {"ordm", 0xBA}, {"oslash", 0xF8}, {"otilde", 0xF5},
    {"ouml", 0xF6}, {"para", 0xB6}, {"permil", 0x89}, {"plusmn", 0xB1}, {"pound", 0xA3},
    {"quot", 0x22}, {"raquo", 0xBB}, {"rdquo", 0x94}, {"reg", 0xAE}, {"rsaquo", 0x9B},
    {"rsquo", 0x92}, {"sbquo", 0x82}, {"scaron", 0x9A}, {"sect", 0xA7}, {"shy", 0xAD},
    {"spades", 0x90}, {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3}, {"szlig", 0xDF},
    {"thorn", 0xFE}, {"tilde", 0x98}, {"times", 0xD7}, {"trade", 0x99}, {"uacute", 0xFA},
    {"ucirc", 0xFB}, {"ugrave", 0xF9}, {"uml", 0xA8}, {"uuml", 0xFC}, {"yacute", 0xFD},
    {"yen", 0xA5}, {"yuml", 0xFF},
};

// Windows code page 1252 positions, the card suits at the handheld's own.
const CodePoint CodePointTable[27] = {
    {338, 0x8C},  {339, 0x9C},  {352, 0x8A},  {353, 0x9A},  {376, 0x9F},  {710, 0x88},  {732, 0x98},
    {8211, 0x96}, {8212, 0x97}, {8216, 0x91}, {8217, 0x92}, {8218, 0x82}, {8220, 0x93}, {8221, 0x94},
    {8222, 0x84}, {8224, 0x86}, {8225, 0x87}, {8226, 0x95}, {8230, 0x85}, {8240, 0x89}, {8249, 0x8B},
    {8250, 0x9B}, {8482, 0x99}, {9824, 0x90}, {9827, 0x8E}, {9829, 0x8F}, {9830, 0x8D},
};

namespace {

// Made when the module loads, so a lookup tests no guard; nothing looks a
// name up before then.
const FoldedNameIndex<kTagCount> kTagIndex(TagTable);
// Both name tables are constant data, set before any constructor runs, so building the indexes
// from them here depends on no order of initialization.
const FoldedNameIndex<kAttributeCount> kAttributeIndex(AttributeTable);

// Kept out of line so that its calls do not cost LookupTag a stack frame. The comment's id lies
// outside the tag table and is therefore matched by hand; "/!--" is not taken for a comment.
[[gnu::noinline]] int LookupLongerTag(const char* name, bool isEndTag) {
    if (!isEndTag && name[0] == '!' && std::strcmp(name, "!--") == 0) return kTagComment;
    return kTagIndex.Find(name);
}

}  // namespace

// One leading slash is taken off: "/p" sets isEndTag and gives the id of "P". A lone "/" also sets
// it, but leaves an empty name, which gives -1.
int LookupTag(const char* name, bool& isEndTag) {
    isEndTag = name[0] == '/';
    if (isEndTag) ++name;
    // One-letter names, the most frequent, need no frame.
    if (name[0] != 0 && name[1] == 0) return kTagIndex.FindOneByte(static_cast<unsigned char>(name[0]));
    return LookupLongerTag(name, isEndTag);
}

int LookupAttribute(const char* name) { return kAttributeIndex.Find(name); }

int LookupCodePoint(std::uint32_t codePoint) {
    auto end = std::end(CodePointTable);
    // Finds the first entry not below the code point, so the table must stay sorted. 8212 lands on
    // its own entry and gives 0x97; 8364 lands on 8482, which is not equal, and gives -1.
    auto it = std::lower_bound(std::begin(CodePointTable), end, codePoint,
                               [](const CodePoint& entry, std::uint32_t value) { return entry.codePoint < value; });
    return (it != end && it->codePoint == codePoint) ? it->code : -1;
}

bool EqualsIgnoringCase(const char* a, const char* b) { return CompareFolded(a, b) == 0; }

int ParseListType(const char* text) {
    // The longest word accepted has six letters, so this turns away no valid value.
    if (std::strlen(text) > 7) return -1;
    if (text[0] != 0 && text[1] == 0) {
        // Case matters here, unlike in the words below: 'A' and 'a' are different list types.
        switch (text[0]) {
        case '1': return kListDecimal;
        case 'A': return kListCapitals;
        case 'a': return kListSmallLetters;
        case 'I': return kListCapitalRoman;
        case 'i': return kListSmallRoman;
        default: break;
        }
    }
    if (CompareFolded(text, "disc") == 0) return kListDisc;
    if (CompareFolded(text, "circle") == 0) return kListCircle;
    if (CompareFolded(text, "square") == 0) return kListSquare;
    return -1;
}

}  // namespace ebook
