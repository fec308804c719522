/*
 * Checks the decoder for Java's modified UTF-8 through two tables, one of byte strings with the
 * UTF-16 units they must give and one of byte strings it must refuse. A refusal is judged by the
 * return value alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModifiedUtf8.h"

namespace {

TEST(ModifiedUtf8Test, DecodesWhatJavaWrites) {
    const struct {
        const char* name;
        // Some literals are split because a hex escape would swallow a following letter such as
        // "e" or "b".
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"empty", "", u""},
        {"ascii", "C:\\Docs\\a.txt", u"C:\\Docs\\a.txt"},
        {"latin", "Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
        {"two-byte top", "\xDF\xBF", u"\u07FF"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        {"nul as C0 80", "a\xC0\x80" "b", std::u16string(u"a\0b", 3)},
        {"surrogate pair of U+1F600", "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
        {"lone surrogate", "\xED\xA0\xBD", u"\xD83D"},
        {"top of plane 0", "\xEF\xBF\xBF", u"\uFFFF"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_TRUE(DecodeModifiedUtf8(c.bytes, out)) << c.name;
        EXPECT_EQ(c.units, out) << c.name;
    }
}

TEST(ModifiedUtf8Test, RefusesWhatJavaNeverWrites) {
    const struct {
        const char* name;
        // An overlong form spends more bytes than needed: C1 81 carries 1 * 64 + 1 = 0x41, which
        // is "A" and fits in one byte.
        std::string bytes;
    } cases[] = {
        {"stray continuation", "a\x80"},
        {"cut two-byte", "a\xC3"},
        {"cut three-byte", "\xE2\x82"},
        {"bad second byte", "\xC3\x41"},
        {"bad third byte", "\xE2\x82\x41"},
        {"overlong ascii", "\xC1\x81"},
        {"overlong two-byte in three", "\xE0\x81\x81"},
        {"four-byte form", "\xF0\x9F\x98\x80"},
        {"invalid lead", "\xFF"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_FALSE(DecodeModifiedUtf8(c.bytes, out)) << c.name;
    }
}

}  // namespace
