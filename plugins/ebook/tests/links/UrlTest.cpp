/*
 * Checks how link text in an e-book page becomes an address or file path, and which of those paths
 * may be opened. The first half runs tables of inputs through the URL functions: telling kinds
 * apart, taking a base, joining a link to it, removing dot segments, decoding escapes and
 * splitting off fragments. Small wrappers turn the caller-supplied buffers into strings, so a
 * refusal can stand in the same column as a result. The last two tests cover the rule for openable
 * paths, first alone and then through a host that records what it is asked to open.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "ContentConverters.h"
#include "LinkedPaths.h"
#include "TestHost.h"
#include "Url.h"

namespace ebook {
namespace {

// A refusal comes back as "<fails>", so a table row can expect it like any other text and the
// unset buffer is never read.
std::string Resolve(const std::string& base, const std::string& link) {
    char out[kUrlSize];
    return ResolveUrl(base.c_str(), link.c_str(), out) ? std::string(out) : std::string("<fails>");
}

// Same wrapper for the call that also decodes escapes. Rows that differ between this and Resolve
// show what decoding adds, as with "c%20d.htm" becoming "c d.htm".
std::string ResolveLink(const std::string& base, const std::string& link) {
    char out[kUrlSize];
    return ResolveLinkUrl(base.c_str(), link.c_str(), out) ? std::string(out) : std::string("<fails>");
}

// NormalizeUrl gets a writable copy because the tables hold literals. What the call returns is
// compared, not what is left in the buffer.
std::string Normalized(const std::string& url) {
    char buffer[kUrlSize];
    std::snprintf(buffer, sizeof buffer, "%s", url.c_str());
    return NormalizeUrl(buffer);
}

// A drive path needs an ASCII letter, a colon and a separator, so "c:a", "1:\a" and a first byte
// of 0xC9 are all relative. Only two backslashes make a network path; "//srv/s" counts as rooted.
// "http:/h" and "ftp:" lack the two slashes and fall back to relative, while "mailto:" and
// "javascript:" need only their colon.
TEST(Url, KindsByPrefixInAnyCase) {
    const struct {
        const char* url;
        int kind;
    } cases[] = {
        {"c:\\a.htm", kUrlDrivePath}, {"Z:/a", kUrlDrivePath},       {"c:a", kUrlRelative},
        {"1:\\a", kUrlRelative},      {"\\\\srv\\s", kUrlNetworkPath}, {"\\x", kUrlRelative},
        {"/x", kUrlRooted},           {"//srv/s", kUrlRooted},       {"HTTP://h", kUrlHttp},
        {"http:/h", kUrlRelative},    {"File://x", kUrlFile},        {"MAILTO:a@b", kUrlMailto},
        {"javascript:x()", kUrlJavascript}, {"Leafton:page", kUrlLeafton}, {"ftp://h", kUrlFtp},
        {"ftp:", kUrlRelative},       {"", kUrlRelative},            {"\xC9:\\x", kUrlRelative},
    };
    for (const auto& c : cases) EXPECT_EQ(c.kind, ClassifyUrl(c.url)) << c.url;
}

TEST(Url, BaseIsTheUrlUpToItsLastSeparator) {
    const struct {
        const char* url;
        const char* base;
    } cases[] = {
        {"c:\\dir\\a.htm", "c:\\dir\\"}, {"c:/d/e/f.htm", "c:/d/e/"}, {"http://host", ""},
        {"http://host/a/b.htm", "http://host/a/"}, {"file://x", ""}, {"a.htm", ""}, {"d/", "d/"},
    };
    for (const auto& c : cases) {
        char base[kUrlSize];
        EXPECT_STREQ(c.base, MakeBaseUrl(c.url, base)) << c.url;
    }
    // Without an output buffer the result is null, even for a URL that has a base.
    EXPECT_EQ(nullptr, MakeBaseUrl("c:\\a", nullptr));
}

TEST(Url, ResolveAgainstEachKindOfBase) {
    // With "abc" added this makes 2047 characters and still fits; "abcd" makes 2048 and does not.
    // The 2046-character base without a final separator fails with a single "a", since the added
    // separator counts too.
    const std::string longBase = "c:\\" + std::string(2040, 'd') + "\\";  // 2044 characters
    const struct {
        std::string base, link, expected;
    } cases[] = {
        {"c:\\dir\\", "a.htm", "c:\\dir\\a.htm"},
        {"c:\\dir", "a.htm", "c:\\dir\\a.htm"},
        {"c:\\dir\\", "\\x\\b.htm", "c:\\x\\b.htm"},
        {"http://h/dir/", "/e.htm", "http://h/e.htm"},
        {"http://h", "/e.htm", "http://h/e.htm"},
        {"http://h/dir/", "e.htm", "http://h/dir/e.htm"},
        {"http://h/dir", "e.htm", "http://h/dir/e.htm"},
        {"c:\\dir\\", "mailto:a@b", "mailto:a@b"},
        {"c:\\dir\\", "/e.htm", "/e.htm"},
        {"mailto:a@b", "a.htm", "<fails>"},
        {"", "a.htm", "<fails>"},
        {"dir/", "a.htm", "<fails>"},
        {"/root/", "\\x", "\\x"},
        // A root-relative link stays on the base's own share.
        {"\\\\srv\\share\\dir\\", "\\x\\b.htm", "\\\\srv\\share\\x\\b.htm"},
        {"\\\\srv\\share", "/x.htm", "/x.htm"},
        {"\\\\srv\\share", "\\x.htm", "\\\\srv\\share\\x.htm"},
        {"\\\\srv\\", "\\x.htm", "<fails>"},
        // Too long for 2047 characters: refused rather than cut to another name.
        {longBase, "abc", "c:\\" + std::string(2040, 'd') + "\\abc"},
        {longBase, "abcd", "<fails>"},
        {"c:\\" + std::string(2043, 'd'), "a", "<fails>"},
        {"c:\\", "http://h/" + std::string(2040, 'x'), "<fails>"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Resolve(c.base, c.link)) << c.base << " + " << c.link;
}

// Climbing stops at the root: "c:\a\..\..\x" gives "c:\x", and an http URL keeps its host. A final
// ".." with no separator after it stays as written. Drive and network paths end up with
// backslashes, while relative and http text keeps its slashes. The file URL with "c|" turns into a
// drive path, but the one with "c:" is expected back unchanged.
TEST(Url, NormalizeRemovesDotSegmentsAndMakesPaths) {
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"a/b/../c", "a/c"},
        {"/../x", "/x"},
        {"c:/a/./b/../c.htm", "c:\\a\\c.htm"},
        {"c:\\a\\..\\..\\x", "c:\\x"},
        {"http://h/../x", "http://h/x"},
        {"http://h/a/..", "http://h/a/.."},
        {"http://host", "http://host/"},
        {"http://host/A%20B", "http://host/A%20B"},
        {"file:///c|/dir/a.htm", "c:\\dir\\a.htm"},
        {"file:////srv/x", "\\\\srv\\x"},
        {"file:///c:/dir/a.htm", "file:///c:/dir/a.htm"},
        {"file://x/y", "x/y"},
        {"\\\\srv\\share/a/b.htm", "\\\\srv\\share\\a\\b.htm"},
        {"mailto:a/../b", "mailto:a/b"},
        // Escapes are the link's business: a path keeps the name it has.
        {"c:\\a%20b\\index.htm", "c:\\a%20b\\index.htm"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Normalized(c.url)) << c.url;
}

// Decoding has to come before dot segments are removed, or "%2e%2e/x.htm" would keep a literal
// ".." in the path. It runs once: "%2541" becomes "%41", and a second pass would make it "A".
// Incomplete escapes such as "%4." stay as text. Against an http base nothing is decoded, because
// the escapes belong to the URL that is sent.
TEST(Url, ALinksEscapesAreDecodedOnceAndOnlyInItsOwnText) {
    const struct {
        const char* base;
        const char* link;
        const char* expected;
    } cases[] = {
        {"c:\\x\\", "D:/Dir/./sub/../A%20B.htm", "D:\\Dir\\A B.htm"},
        // The folder of the document keeps its escape; the link's is decoded.
        {"c:\\a%20b\\", "c%20d.htm", "c:\\a%20b\\c d.htm"},
        {"c:\\dir\\", "%2541.htm", "c:\\dir\\%41.htm"},
        // A decoded ".." climbs like a written one.
        {"c:\\a\\b\\", "%2e%2e/x.htm", "c:\\a\\x.htm"},
        {"c:\\a\\b\\", "%2E%2E%5Cx.htm", "c:\\a\\x.htm"},
        // Control bytes stay escaped, so a %00 cannot cut the path short.
        {"c:\\dir\\", "a%00b.htm", "c:\\dir\\a%00b.htm"},
        {"c:\\dir\\", "a%0D%7f.htm", "c:\\dir\\a%0D%7f.htm"},
        {"c:\\dir\\", "a%4.htm%", "c:\\dir\\a%4.htm%"},
        {"http://h/a%20b/", "c%20d.htm", "http://h/a%20b/c%20d.htm"},
        {"c:\\dir\\", "file:///c|/a%20b.htm", "c:\\a b.htm"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, ResolveLink(c.base, c.link)) << c.base << " + " << c.link;
}

// A drive path is decoded and gets backslashes, while an http address keeps its escapes. A
// relative value is refused with null, since it cannot serve as a base.
TEST(Url, BaseElementIsDecodedOnceAndIgnoredWhenTooLong) {
    char out[kUrlSize];
    EXPECT_STREQ("c:\\a b\\x\\", MakeBaseElementUrl("c:/a%20b/x/", out));
    EXPECT_STREQ("http://h/a%20b", MakeBaseElementUrl("http://h/a%20b", out));
    EXPECT_EQ(nullptr, MakeBaseElementUrl("relative/", out));
    const std::string longest = "http://h/" + std::string(2038, 'x');
    EXPECT_STREQ(longest.c_str(), MakeBaseElementUrl(longest.c_str(), out));
    EXPECT_EQ(nullptr, MakeBaseElementUrl((longest + "x").c_str(), out));
}

TEST(Url, SplitFragmentAtTheFirstHash) {
    const struct {
        const char* url;
        const char* address;
        const char* fragment;
    } cases[] = {
        {"a.htm#top", "a.htm", "top"}, {"a.htm#", "a.htm", ""}, {"#top", "", "top"},
        {"a.htm", "a.htm", ""},        {"a#b#c", "a", "b#c"},
    };
    for (const auto& c : cases) {
        char address[kUrlSize], fragment[kUrlSize];
        // Stops the test on failure, because the comparisons below would otherwise read arrays
        // that may never have been written.
        ASSERT_TRUE(SplitFragment(c.url, address, fragment)) << c.url;
        EXPECT_STREQ(c.address, address);
        EXPECT_STREQ(c.fragment, fragment);
    }
    // One character more than either part can hold. It is tried first as the address and then,
    // behind a "#", as the fragment with an empty address, so both limits are checked.
    const std::string tooLong(2048, 'a');
    char address[kUrlSize], fragment[kUrlSize];
    EXPECT_FALSE(SplitFragment(tooLong.c_str(), address, fragment));
    EXPECT_FALSE(SplitFragment(("#" + tooLong).c_str(), address, fragment));
}

TEST(Url, SiteKeyIsTheLastTwoLabelsWithThePort) {
    const struct {
        std::string url, key;
    } cases[] = {
        {"http://www.Example.com:8080/a", "example.com:8080"},
        {"http://a.b/x", "a.b"},
        {"http://intranet/x", "intranet"},
        {"ftp://x.y.z.w", "z.w"},
        {"c:\\dir\\a.htm", ""},
        {"\\\\srv\\share\\a.htm", ""},
        {"http://" + std::string(300, 'h') + "/", std::string(255, 'h')},
    };
    for (const auto& c : cases) {
        char key[kSiteKeySize];
        GetSiteKey(c.url.c_str(), key);
        EXPECT_EQ(c.key, key) << c.url;
    }
    // The first argument is a full URL and the second a finished key, so "other.example.com"
    // matches "example.com" after its extra label is dropped.
    EXPECT_TRUE(IsSameSite("http://other.example.com/x", "example.com"));
    EXPECT_FALSE(IsSameSite("http://example.org/x", "example.com"));
}

// The size limit includes the terminator: with 4, "html" is cut to "htm". Only a dot in the final
// name counts, so the one in the folder "d.x" is ignored.
TEST(Url, ExtensionOfTheFinalName) {
    const struct {
        const char* path;
        std::size_t max;
        bool lower;
        const char* expected;
    } cases[] = {
        {"c:\\d\\A.HTM", 8, true, "htm"}, {"c:\\d\\A.HTM", 8, false, "HTM"}, {"c:\\d.x\\a", 8, true, ""},
        {"a.b.html", 4, true, "htm"},     {"a.", 8, true, ""},               {"c:x", 8, true, ""},
        {"a.tXt", 4, true, "txt"},
    };
    for (const auto& c : cases) {
        // Starts out filled, so a row expecting an empty extension passes only if the function
        // writes the terminator itself.
        char out[16] = "junk";
        GetExtension(c.path, out, c.max, c.lower);
        EXPECT_STREQ(c.expected, out) << c.path;
    }
}

// zlib inverts its register at the end and this function does not. Hence the empty text gives
// 0xFFFFFFFF where zlib's crc32 gives 0.
TEST(Url, LowerCaseCrcIsZlibsRegisterOverLowerCaseBytes) {
    EXPECT_EQ(0xCADBBE3Du, LowerCaseCrc32("abc"));
    EXPECT_EQ(0xCADBBE3Du, LowerCaseCrc32("ABC"));
    EXPECT_EQ(0xFFFFFFFFu, LowerCaseCrc32(""));
    // Every byte but NUL, at every position within a group of four.
    std::string everyByte;
    for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
    const std::string texts[] = {"C:\\Dir\\Index.HTM", "top", "\xC4\xE9Z\x80", "Mixed Case #Anchor",
                                 everyByte, everyByte.substr(1), everyByte.substr(2), everyByte.substr(3)};
    for (const std::string& text : texts) {
        std::string lower(text);
        for (char& c : lower) c = LowerAscii(c);
        // The inversion undoes zlib's final one, giving the raw register to compare with.
        const auto expected = ~static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(lower.data()), static_cast<uInt>(lower.size())));
        EXPECT_EQ(expected, LowerCaseCrc32(text.c_str(), text.size())) << text;
        // The copying form gives the same CRC and the text as it was, case and all.
        std::string copy(text.size() + 1, '*');
        // The copy has one '*' more than the text. It must still be there afterwards, which shows
        // that no terminator is written past the given size.
        auto* to = reinterpret_cast<std::uint8_t*>(copy.data());
        EXPECT_EQ(expected, CopyWithLowerCaseCrc32(text.c_str(), text.size(), to)) << text;
        EXPECT_EQ(text + "*", copy);
    }
}

// From a drive source, a path must start with letter, colon and separator; a later colon, a
// control byte or a device name anywhere in the path refuses it. Device names match in any case
// and with an extension or trailing blank, yet only as whole names: "com10" and "console" pass.
// Climbing above a drive's root is accepted, but above a share's root it is refused. Server and
// share names are compared whole, so "shared" does not pass for "share".
TEST(LinkedPaths, OnlyFullDrivePathsAndTheSourcesShareAreOpened) {
    const char* driveSource = "c:\\site\\index.htm";
    const char* shareSource = "\\\\srv\\share\\site\\index.htm";
    const struct {
        const char* path;
        const char* source;
        bool open;
    } cases[] = {
        {"c:\\site\\a.htm", driveSource, true},
        {"c:\\site\\..\\other\\a.htm", driveSource, true},
        {"d:/other/a.htm", driveSource, true},
        {"d:\\..\\..\\a.htm", driveSource, true},
        {"a.htm", driveSource, false},
        {"\\a.htm", driveSource, false},
        {"/a.htm", driveSource, false},
        {"c:a.htm", driveSource, false},
        {"\\\\srv\\share\\a.htm", driveSource, false},
        {"//srv/share/a.htm", driveSource, false},
        {"/\\srv\\share\\a.htm", driveSource, false},
        {"\\\\.\\c:\\a.htm", driveSource, false},
        {"\\\\?\\c:\\a.htm", driveSource, false},
        {"c:\\site\\b.htm:x", driveSource, false},
        {"c:\\site\\b.htm::$DATA", driveSource, false},
        {"c:\\site\\nul.htm", driveSource, false},
        {"c:\\site\\NUL", driveSource, false},
        {"c:\\site\\con \\a.htm", driveSource, false},
        {"c:\\site\\Com1.txt", driveSource, false},
        {"c:\\site\\lpt9", driveSource, false},
        {"c:\\site\\conin$", driveSource, false},
        {"c:\\site\\CONOUT$.htm", driveSource, false},
        {"c:\\site\\com10.htm", driveSource, true},
        {"c:\\site\\console.htm", driveSource, true},
        {"c:\\site\\nul2.htm", driveSource, true},
        {"c:\\site\\a\tb.htm", driveSource, false},
        {"c:\\site\\a\x7f.htm", driveSource, false},
        {"", driveSource, false},
        // On a share: that share only, and not above its root.
        {"\\\\srv\\share\\site\\a.htm", shareSource, true},
        {"\\\\SRV\\Share\\other\\a.htm", shareSource, true},
        {"//srv/share/a.htm", shareSource, true},
        {"\\\\srv\\share\\..\\other\\a.htm", shareSource, false},
        {"\\\\srv\\share\\a\\..\\..\\b.htm", shareSource, false},
        {"\\\\srv\\shared\\a.htm", shareSource, false},
        {"\\\\srv\\other\\a.htm", shareSource, false},
        {"\\\\evil\\share\\a.htm", shareSource, false},
        {"\\\\srv\\share", shareSource, false},
        {"\\\\srv\\share\\aux.htm", shareSource, false},
        {"\\\\srv\\share\\a.htm:s", shareSource, false},
        {"c:\\local.htm", shareSource, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.open, IsOpenableLinkedPath(c.path, c.source)) << c.path;
}

// Refused paths must be stopped before the host is called. A null result alone would not show
// that, so the host's list of opened paths is checked as well.
TEST(LinkedPaths, OpenLinkedDocumentAsksTheHostOnlyForOpenablePaths) {
    test::TestHost host;
    host.PutFile("M:\\site\\index.htm", {'<', 'p', '>'});
    host.PutFile("M:\\site\\a.htm", {'a'});
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "M:\\site\\index.htm";
    HostFile* source = host.table().open(host.table().userData, request.sourcePath, kOpenRead);
    LinkedDocumentCache cache{&request, source, source};
    // Forgets the opening of the source above, so the list holds only what OpenLinkedDocument asks
    // for.
    host.openedPaths.clear();

    // The first open is the source itself, whatever the path.
    HostFile* first = OpenLinkedDocument(cache, "nul.htm", 0);
    EXPECT_EQ(source, first);
    CloseLinkedDocument(cache, first);
    for (const char* refused : {"a.htm", "M:\\site\\nul.htm", "M:\\site\\a.htm:x", "\\\\srv\\s\\a.htm"}) {
        EXPECT_EQ(nullptr, OpenLinkedDocument(cache, refused, 1)) << refused;
        // Closing after a refusal must accept null, so a caller can pair each open with a close.
        CloseLinkedDocument(cache, nullptr);
    }
    EXPECT_TRUE(host.openedPaths.empty());
    HostFile* linked = OpenLinkedDocument(cache, "M:\\site\\a.htm", 1);
    ASSERT_NE(nullptr, linked);
    CloseLinkedDocument(cache, linked);
    EXPECT_EQ(std::vector<std::string>{"M:\\site\\a.htm"}, host.openedPaths);
    // The source is closed here by its opener, although it was also handed to CloseLinkedDocument.
    // The count of zero holds only if that call left the source open and closed the linked file.
    host.table().close(host.table().userData, source);
    EXPECT_EQ(0, host.openHandles);
}

}  // namespace
}  // namespace ebook
