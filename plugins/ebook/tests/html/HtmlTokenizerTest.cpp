// The tokenizer and the vocabulary: entities (also split by the window's
// border and inside attribute values), both entity tables against Python's
// own, tags, attributes and comments.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "ConvertDocument.h"
#include "HostCalls.h"
#include "HtmlFixture.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"
#include "LeaftonReader.h"

namespace ebook::test {
namespace {

// A builder reading one in-memory document.
class Reader {
public:
    // The host must exist before the file is opened and the builder made. Members are built in the
    // order of their declaration, not of this list.
    explicit Reader(const std::string& input)
        : file_(host_.table(), OpenInput(host_, input)), builder_(host_.table()) {
        InitBuilder(*builder_.get(), host_.table(), file_.get());
    }
    DocumentBuilder& b() { return *builder_.get(); }
    TestHost& host() { return host_; }

    // Every text run up to the end, tags shown as [name]; with `ends`, a
    // run that filled the `max` bytes is closed by "|" and the end shown as "$".
    std::string Runs(std::size_t max = kTextBufferSize, bool ends = false) {
        std::string out;
        // The flag outlives the single call, so white space split by a full buffer or a tag still
        // counts as one run. With "ab  cd" and a limit of 3, the first space fills the buffer and
        // the second is dropped by the next call.
        std::int32_t spaceFlag = 0;
        for (;;) {
            std::size_t n = 0;
            RunEnd end = ReadText(b(), spaceFlag, b().textBuffer, max, n);
            // The bytes are taken before the reason for the stop is looked at, since a run that
            // ends at a tag or at the input's end can hold text too.
            out.append(reinterpret_cast<char*>(b().textBuffer), n);
            if (end == RunEnd::kEnd) return ends ? out + "$" : out;
            if (end == RunEnd::kFull && ends) out += "|";
            if (end == RunEnd::kTag) {
                // ReadText has already consumed the '<', and ReadTag expects to start right behind
                // it.
                ReadTag(b());
                out += "[" + std::string(b().tagName) + "]";
            }
        }
    }

    // Each value's recorded length is checked against the text on the way.
    std::string Attributes() {
        std::string out;
        for (int i = 0; i < b().attributeCount; ++i) {
            const AttributePair& attribute = b().attributes[i];
            // strlen finds the first NUL, so this also catches a recorded length that counts bytes
            // past the value's end.
            EXPECT_EQ(attribute.valueLength, std::strlen(attribute.value)) << attribute.name;
            out += std::string(attribute.name) + "=" + attribute.value + ";";
        }
        return out;
    }

private:
    // Static because it runs while the Reader is still being built. Each Reader has its own host,
    // so the fixed name cannot clash with another one's.
    static HostFile* OpenInput(TestHost& host, const std::string& input) {
        host.PutFile("mem:in", Bytes(input.begin(), input.end()));
        return host.table().open(host.table().userData, "mem:in", kOpenRead);
    }

    // The file and the builder both use this host, so it has to be declared first: it is then
    // built before them and destroyed after them.
    TestHost host_;
    ScopedFile file_;
    ScopedBuilder builder_;
};

std::string Decoded(const std::string& html) { return Reader(html).Runs(); }

TEST(HtmlTokenizer, DecodesEntitiesAndCollapsesSpace) {
    // A name is matched from its start and needs no ';', so "&notin;" gives the byte of "not"
    // followed by "in;". Case counts, and what is not recognised stays as written. White space
    // written as a number joins the run around it: "a &#32;b" gives a single space.
    const struct {
        const char* input;
        std::string text;
    } cases[] = {
        {"&amp;|&#38;|&#038;", "&|&|&"},
        {"&#0;|&#x26;", "&#0;|&#x26;"},
        {"&#12345;|&#8364;|&#8482;", std::string("&#12345;|&#8364;|") + "\x99"},
        {"&#128;&#159;", "\x80\x9f"},  // kept as the bytes they name
        {"&nbspx|&Amp;|&sup;|&sup2;", "\xA0x|&Amp;|&sup;|\xB2"},
        {"&notin;", "\xACin;"},
        {"&apos;&euro;", "&apos;&euro;"},
        {"a&", "a&"},
        {"a  \t\nb", "a b"},
        {"a &#32;b", "a b"},
        {"a&#10;b", "a b"},
        {"&spades;&clubs;&hearts;&diams;", "\x90\x8E\x8F\x8D"},
        {"&#", "&#"},
        {"&;x", "&;x"},
        {"&lt;b&gt;", "<b>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.input), c.text) << c.input;

    // A NUL is dropped, yet it ends a run of white space.
    EXPECT_EQ(Decoded(std::string("a \0 b\0c", 7)), "a  bc");

    // The 1023 zeros and "65" make 1025 digits, which are still read as 65. One zero more and the
    // whole reference stays text, down to its ';'.
    std::string zeros = "&#" + std::string(1023, '0') + "65;";
    EXPECT_EQ(Decoded(zeros), "A");
    std::string tooMany = "&#" + std::string(1024, '0') + "65;";
    EXPECT_EQ(Decoded(tooMany), tooMany);
}

// A run that is exactly full is reported as full even when nothing follows, so the end then comes
// with an empty run: "x&lt;&amp;y" with a limit of 2 gives "x<|&y|$". The limit counts decoded
// bytes, and a decoded '<' does not count as a tag. In the last row the space after <i> is dropped
// because one was written before the tag.
TEST(HtmlTokenizer, TextRunsThatFillTheBuffer) {
    const struct {
        const char* input;
        std::size_t max;
        const char* runs;
    } cases[] = {
        {"ab  cd", 2, "ab| c|d$"},
        {"ab  cd", 3, "ab |cd$"},
        {"x&lt;&amp;y", 2, "x<|&y|$"},
        {"x&lt;<b>y", 2, "x<|[b]y$"},
        {" \t a <i> b", 1, " |a| |[i]b|$"},
    };
    for (const auto& c : cases) EXPECT_EQ(Reader(c.input).Runs(c.max, true), c.runs) << c.input << " max " << c.max;
}

// Each name of the table is found whole, with or without its ';', and no
// name is taken for one of its neighbours when its last byte differs.
TEST(HtmlTokenizer, EveryNamedEntityIsFound) {
    for (const NamedEntity& e : NamedEntityTable) {
        const std::string name = e.name;
        // Most codes lie above 127, so the expected text is built from the raw byte and not from a
        // UTF-8 literal.
        const std::string code(1, static_cast<char>(e.code));
        EXPECT_EQ(Decoded("&" + name + ";x"), code + "x") << name;
        EXPECT_EQ(Decoded("&" + name + " x"), code + " x") << name;
        std::string altered = name;
        // "amp" becomes "am~" and must stay text as a whole. This works as long as no name in the
        // table is another name plus one byte, since the shorter one would then match and be
        // decoded.
        altered.back() = '~';
        EXPECT_EQ(Decoded("&" + altered + ";"), "&" + altered + ";") << name;
    }
}

// The entities cover a name, a number, a name followed by more letters, and two references that
// stay text. For the last two, every byte read in the search has to be given back across the
// border.
TEST(HtmlTokenizer, EntitiesSplitByTheWindowBorder) {
    for (const std::string entity : {"&amp;", "&#8482;", "&notin;", "&#x26;", "&#12345;"}) {
        // The expected text comes from the same decoder with the entity whole in the window, so
        // this test shows only that the border makes no difference.
        const std::string expected = Decoded(entity);
        for (std::size_t cut = 1; cut < entity.size(); ++cut) {
            // The padding leaves room for the first `cut` bytes of the entity. With "&amp;" and a
            // cut of 1, the '&' is the window's last byte and "amp;" starts the next one.
            std::string input = std::string(kWindowSize - cut, 'a') + entity + "z";
            EXPECT_EQ(Decoded(input), std::string(kWindowSize - cut, 'a') + expected + "z")
                << entity << " cut " << cut;
        }
    }
}

// Every named entity and every code point above 255 agrees with Python's
// html.entities and its cp1252 codec; the card suits are the handheld's own.
TEST(HtmlTokenizer, EntityTablesAgreeWithPython) {
    std::ostringstream names;
    for (const NamedEntity& e : NamedEntityTable) names << e.name << " ";
    // Code points below 256 stand for themselves and the suits have their own bytes; the rest goes
    // through cp1252. A character without a byte there raises, the output ends early and the
    // comparison fails.
    const std::string script =
        "import html.entities as h, sys\n"
        "suits = {9824: 0x90, 9827: 0x8E, 9829: 0x8F, 9830: 0x8D}\n"
        "def code(cp):\n"
        "    if cp < 256: return cp\n"
        "    return suits.get(cp) or chr(cp).encode('cp1252')[0]\n"
        "for n in sys.argv[1:]: print(n, code(h.name2codepoint[n]))\n";
    WriteDiskFile(ScratchPath("entities.py"), Bytes(script.begin(), script.end()));
    // The script prints its arguments in the order given, which is the table's order, so both
    // outputs can be compared as whole strings.
    std::string expected = RunCommand("python3 " + ScratchPath("entities.py") + " " + names.str());
    std::ostringstream ours;
    // int{} makes the code print as a number, the way Python prints it, and not as a character.
    for (const NamedEntity& e : NamedEntityTable) ours << e.name << " " << int{e.code} << "\n";
    EXPECT_EQ(ours.str(), expected);
    // Strictly less rules out a name listed twice as well as a wrong order. The comparison is by
    // bytes, so capitals come before small letters.
    for (std::size_t i = 1; i < std::size(NamedEntityTable); ++i)
        EXPECT_LT(std::strcmp(NamedEntityTable[i - 1].name, NamedEntityTable[i].name), 0) << i;

    std::ostringstream points;
    for (const CodePoint& p : CodePointTable) points << p.codePoint << " ";
    const std::string cp =
        "import sys\nsuits = {9824: 0x90, 9827: 0x8E, 9829: 0x8F, 9830: 0x8D}\n"
        "for p in map(int, sys.argv[1:]): print(p, suits.get(p) or chr(p).encode('cp1252')[0])\n";
    WriteDiskFile(ScratchPath("codepoints.py"), Bytes(cp.begin(), cp.end()));
    std::ostringstream ourPoints;
    for (const CodePoint& p : CodePointTable) {
        ourPoints << p.codePoint << " " << int{p.code} << "\n";
        // The table is also tried through the decoder, so an entry that is right but cannot be
        // found fails here.
        EXPECT_EQ(Decoded("&#" + std::to_string(p.codePoint) + ";"), std::string(1, static_cast<char>(p.code)));
    }
    EXPECT_EQ(ourPoints.str(), RunCommand("python3 " + ScratchPath("codepoints.py") + " " + points.str()));
}

TEST(HtmlTokenizer, ReadsTagsAndAttributes) {
    const std::string store4k(3000, 'v');
    // These are a0 to a32, one more than the 32 attributes that are kept.
    std::string many = "<P";
    for (int i = 0; i < 33; ++i) many += " a" + std::to_string(i) + "=" + std::to_string(i);
    many += ">";
    // Names are cut to 31 bytes. A closing quote ends a value even without a space after it,
    // spaces at both ends of a quoted value go, and entities in values are decoded. An attribute
    // with an empty name is left out together with its value, and a quote still open at the
    // input's end closes there.
    const struct {
        std::string input;
        std::string name;
        std::string attributes;
    } cases[] = {
        {"<B>", "B", ""},
        {"< /B >", "/B", ""},
        {"<A HREF=\"a\"NAME=y>", "A", "HREF=a;NAME=y;"},
        {"<IMG ALT = \"  two words  \">", "IMG", "ALT=two words;"},
        {"<X 'quoted name'=1 \"\"=2 empty= >", "X", "quoted name=1;empty=;"},
        {"<A HREF=x&amp;y TITLE='&lt;'>", "A", "HREF=x&y;TITLE=<;"},
        {"<A B C=>", "A", "B=;C=;"},
        {"<A HREF=\"unterminated", "A", "HREF=unterminated;"},
        {"<" + std::string(40, 'Q') + ">", std::string(31, 'Q'), ""},
        {"<P " + std::string(40, 'n') + "=1>", "P", std::string(31, 'n') + "=1;"},
        {"<!--x-->", "!--x--", ""},
    };
    for (const auto& c : cases) {
        Reader r(c.input);
        // ReadTag starts behind the '<', so the caller has to take that byte first.
        ASSERT_EQ(NextInputByte(r.b()), '<');
        EXPECT_EQ(ReadTag(r.b()), 1);
        EXPECT_EQ(std::string(r.b().tagName), c.name) << c.input;
        EXPECT_EQ(r.Attributes(), c.attributes) << c.input;
    }

    Reader r(many);
    NextInputByte(r.b());
    ReadTag(r.b());
    EXPECT_EQ(r.b().attributeCount, 32);
    // The attribute beyond the limit is dropped and does not overwrite the last one: the last kept
    // is a31, not a32.
    EXPECT_STREQ(r.b().attributes[31].name, "a31");

    // Values beyond the 4096-byte store are cut, then empty.
    Reader full("<P A=" + store4k + " B=" + store4k + " C=x>");
    NextInputByte(full.b());
    ReadTag(full.b());
    ASSERT_EQ(full.b().attributeCount, 3);
    // Of the 3000 bytes 2047 are kept, which with their NUL take 2048 bytes of the store.
    EXPECT_EQ(std::strlen(full.b().attributes[0].value), 2047u);
    // The store has given 2 bytes to "A" with its NUL, 2048 to its value and 2 to "B" with its
    // NUL. With one more for the closing NUL, 4096 leaves 2043.
    EXPECT_EQ(std::strlen(full.b().attributes[1].value), 4096u - 2 - 2048 - 2 - 1);
    // Called for the length checks inside it: the recorded lengths must be those of the cut
    // values.
    full.Attributes();
    EXPECT_STREQ(full.b().attributes[2].name, "");
    EXPECT_STREQ(full.b().attributes[2].value, "");
    // The third attribute now has an empty name, which must not match in a lookup by name.
    EXPECT_EQ(GetAttribute(full.b(), kAttrAlign), nullptr);
}

// A tag whole in the loaded window and the same tag cut by the window's
// border at each of its bytes read alike: name, attributes and the byte
// after the tag.
TEST(HtmlTokenizer, TagsReadAlikeWholeOrAcrossTheWindow) {
    const std::string tags[] = {
        "<B>", "< /B >", "<A NAME=a1>", "<A HREF=p2.htm#a3 >", "<A =x>", "<A B C=>", "<A B = C D>",
        "<P ALIGN\t=\vCENTER>", "<P A=1=2 B>", "<IMG SRC=a.gif ALT=x y>", "<TD COLSPAN= >", "< >",
        "<" + std::string(40, 'Q') + " " + std::string(40, 'n') + "=1>", "<A HREF=\"q\" B=c>", "<A B=&amp;>",
        "<IMG SRC=a.gif ALT=\"x y\">", "<A B C='x'>", "<A B=1 C&D=2>",
    };
    auto read = [](const std::string& tag, std::size_t padding) {
        // The z shows that ReadTag stops right behind the '>', neither a byte early nor late.
        Reader r(std::string(padding, 'x') + tag + "z");
        for (std::size_t i = 0; i < padding; ++i) NextInputByte(r.b());
        EXPECT_EQ(NextInputByte(r.b()), '<');
        ReadTag(r.b());
        return std::string(r.b().tagName) + "|" + r.Attributes() + "|" + static_cast<char>(NextInputByte(r.b()));
    };
    for (const std::string& tag : tags) {
        // With no padding the tag lies at the start of the window and is read in one piece.
        const std::string whole = read(tag, 0);
        for (std::size_t cut = 1; cut < tag.size(); ++cut)
            EXPECT_EQ(read(tag, kWindowSize - cut), whole) << tag << " cut after " << cut;
    }
    // The loop would also pass if both ways of reading were wrong alike, so two results are given
    // in full.
    EXPECT_EQ(read("<A HREF=p2.htm#a3 >", 0), "A|HREF=p2.htm#a3;|z");
    EXPECT_EQ(read("<A B = C D>", 0), "A|B=C;D=;|z");
}

TEST(HtmlTokenizer, LooksUpNamesWithoutRegardToCase) {
    bool isEnd = false;
    EXPECT_EQ(LookupTag("b", isEnd), kTagB);
    EXPECT_FALSE(isEnd);
    EXPECT_EQ(LookupTag("/b", isEnd), kTagB);
    EXPECT_TRUE(isEnd);
    EXPECT_EQ(LookupTag("x-Leafton", isEnd), kTagXLeafton);
    EXPECT_EQ(LookupTag("!--", isEnd), kTagComment);
    // A comment has no end form, although its name is found without the slash.
    EXPECT_EQ(LookupTag("/!--", isEnd), -1);
    EXPECT_EQ(LookupTag("blink2", isEnd), -1);
    EXPECT_EQ(LookupTag("/p", isEnd), kTagP);
    EXPECT_EQ(LookupTag("z", isEnd), -1);
    EXPECT_EQ(LookupTag("/", isEnd), -1);
    EXPECT_EQ(LookupAttribute("a"), -1);
    // An id is the name's index in its table, so a name added to a table needs its constant at the
    // same place. A name entered twice would fail here for one of its two ids.
    for (int id = 0; id < kTagCount; ++id) EXPECT_EQ(LookupTag(TagTable[id], isEnd), id);
    for (int id = 0; id < kAttributeCount; ++id) EXPECT_EQ(LookupAttribute(AttributeTable[id]), id);
    EXPECT_EQ(LookupAttribute("href"), kAttrHref);
    EXPECT_EQ(LookupAttribute("hrefs"), -1);

    // Case decides between the letter types (A is 3, a is 4) but not for the words. The whole text
    // must match, so trailing spaces or an extra letter give -1.
    const struct {
        const char* text;
        int type;
    } types[] = {{"1", 7}, {"A", 3}, {"a", 4}, {"I", 5}, {"i", 6}, {"disc", 0}, {"CIRCLE", 1}, {"Square", 2},
                 {"squarex", -1}, {"circle  ", -1}, {"", -1}, {"2", -1}};
    for (const auto& t : types) EXPECT_EQ(ParseListType(t.text), t.type) << t.text;
}

TEST(HtmlTokenizer, CommentsAndSkippedContent) {
    // The first "-->" stands inside quotes, so its '>' does not end the comment.
    Reader r("<!-- a \"-->\" b -->after");
    NextInputByte(r.b());
    ReadTag(r.b());
    bool isEnd = false;
    EXPECT_EQ(LookupTag(r.b().tagName, isEnd), kTagComment);
    // The comment's text is kept as the value of a single attribute whose name is empty.
    ASSERT_EQ(r.b().attributeCount, 1);
    EXPECT_STREQ(r.b().attributes[0].value, "a \"-->\" b --");
    EXPECT_EQ(r.Runs(), "after");
    // A NUL in a comment ends its text.
    Reader nul(std::string("<!-- a\0b -->", 12));
    // The length of 12 given above keeps the part behind the NUL in the input. Reading goes on to
    // the '>', but the value stops at "a".
    NextInputByte(nul.b());
    ReadTag(nul.b());
    EXPECT_EQ(nul.Attributes(), "=a;");

    Reader m("x< /SCRIPT >y</SCRIPTS>z");
    EXPECT_EQ(NextInputByte(m.b()), 'x');
    EXPECT_EQ(NextInputByte(m.b()), '<');
    // A match consumes the end tag up to its '>', spaces included, so y is next.
    EXPECT_TRUE(MatchEndTag(m.b(), kTagScript));
    EXPECT_EQ(NextInputByte(m.b()), 'y');
    EXPECT_EQ(NextInputByte(m.b()), '<');
    // "/SCRIPTS" only begins like the name. After a failed match the input has to stand right
    // behind the '<' again, which the '/' read next confirms.
    EXPECT_FALSE(MatchEndTag(m.b(), kTagScript));
    EXPECT_EQ(NextInputByte(m.b()), '/');
}

// Skipped content full of "</x..." is read once, not again from every '<'.
TEST(HtmlTokenizer, SkippedContentIsReadOnce) {
    std::string script = "<SCRIPT>";
    while (script.size() < 300000) script += "</scriptandmore";
    script += "</SCRIPT>after";
    TestHost host;
    host.PutFile("mem:s.htm", Bytes(script.begin(), script.end()));
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "mem:s.htm";
    request.destinationPath = "mem:out";
    ASSERT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess);
    // The limit grows with the windows of input, not with the '<' in it, of which there are about
    // 20000 (300000 / 15). Going back to the host for each of them would go far past it.
    EXPECT_LT(host.calls.read, 3 * static_cast<int>(script.size() / kWindowSize) + 50);
    EXPECT_EQ(DecodeText(ReadLeaftonBook(host.File("mem:out")).textRecords), "after\n");
}

TEST(HtmlTokenizer, AlignAndUngetAcrossTheWindow) {
    // An unknown value gives the same -1 as no ALIGN at all. These numbers are not the ones a rule
    // object holds, where left is 2 and right is 1.
    for (auto [html, align] : std::vector<std::pair<std::string, int>>{
             {"<P ALIGN=left>", 0}, {"<P align=Center>", 1}, {"<P ALIGN=RIGHT>", 2}, {"<P ALIGN=middle>", -1},
             {"<P>", -1}}) {
        Reader r(html);
        NextInputByte(r.b());
        ReadTag(r.b());
        EXPECT_EQ(GetAlignAttribute(r.b()), align) << html;
    }
    std::string input(3000, 'q');
    // The two marks lie on both sides of byte 1024, so going back from 1030 to 1023 crosses that
    // border.
    input[1023] = 'x';
    input[1024] = 'y';
    Reader r(input);
    for (int i = 0; i < 1030; ++i) NextInputByte(r.b());
    EXPECT_EQ(UngetInputBytes(r.b(), 7), 7);
    EXPECT_EQ(NextInputByte(r.b()), 'x');
    EXPECT_EQ(NextInputByte(r.b()), 'y');
    EXPECT_EQ(GetInputPosition(r.b()), 1025u);
    // Only 1025 bytes have been read, so 2000 cannot be given back. The call refuses as a whole
    // and the position stays where it was.
    EXPECT_EQ(UngetInputBytes(r.b(), 2000), -1);
    EXPECT_EQ(GetInputPosition(r.b()), 1025u);
}

// Moving back before the bytes read ahead, or on past them, reads the input
// again from there.
TEST(HtmlTokenizer, PositionsOutsideTheReadAheadAreReadAgain) {
    constexpr auto kAhead = static_cast<std::uint32_t>(kReadAheadSize);
    std::string input(3 * kAhead, ' ');
    // The pattern repeats only after 26 * 26 = 676 bytes, so input read from a wrong place shows
    // up at once unless it is off by a multiple of that.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    Reader r(input);
    // This is 100 bytes into the second read-ahead. Going back 100 lands on its first byte, while
    // 1500 and 2500 lie before it.
    const std::uint32_t past = kAhead + 100;
    for (std::uint32_t i = 0; i < past; ++i) ASSERT_EQ(NextInputByte(r.b()), input[i]) << i;
    for (const std::uint32_t back : {100u, 1500u, 2500u}) {
        ASSERT_GE(UngetInputBytes(r.b(), static_cast<int>(back)), 0) << back;
        const std::uint32_t at = GetInputPosition(r.b());
        EXPECT_EQ(at, past - back);
        // Reading up to `past` again puts every round at the same starting point.
        for (std::uint32_t i = at; i < past; ++i) ASSERT_EQ(NextInputByte(r.b()), input[i]) << back << " " << i;
    }
    // The jumps go back to the start, far ahead, and back to the last byte of the first
    // read-ahead. The 2000 bytes read after the far one fit in the input only while a read-ahead
    // holds at least 2017 bytes.
    for (const std::uint32_t to : {5u, 2 * kAhead + 17, kAhead - 1}) {
        SetInputPosition(r.b(), to);
        for (std::uint32_t i = to; i < to + 2000; ++i) ASSERT_EQ(NextInputByte(r.b()), input[i]) << to << " " << i;
    }
}

// A failed read or seek ends the input and is kept; a cancel too.
TEST(HtmlTokenizer, InputFailuresAndCancelEndTheInput) {
    std::string big(5000, 'a');
    {
        // The input is read ahead of the window: the second read is the
        // one past the first read-ahead.
        Reader r(std::string(kReadAheadSize + 5000, 'a'));
        // Counted from the calls made so far, so reads done while the Reader was set up do not
        // matter.
        r.host().faults.read = r.host().calls.read + 2;
        // The bytes read before the failure are still delivered as text.
        EXPECT_EQ(r.Runs().size(), kReadAheadSize);
        EXPECT_TRUE(r.b().inputFailed);
    }
    {
        Reader r(big);
        // The very first seek fails, so there is no text at all.
        r.host().faults.seek = r.host().calls.seek + 1;
        EXPECT_EQ(r.Runs(), "");
        EXPECT_TRUE(r.b().inputFailed);
    }
    {
        Reader r(big);
        std::vector<int> percents;
        r.b().progressUser = &percents;
        // The callback captures nothing, so the list of percentages reaches it through the user
        // pointer.
        r.b().progress = [](void* user, std::int32_t percent) {
            static_cast<std::vector<int>*>(user)->push_back(percent);
            // A result other than 0 cancels. At byte 2048 of 5000 the percentage is 40, so exactly
            // 2048 bytes come out and no further call is made.
            return percent >= 40 ? 100 : 0;
        };
        EXPECT_EQ(r.Runs().size(), 2048u);
        EXPECT_EQ(percents, (std::vector<int>{0, 20, 40}));
        EXPECT_EQ(r.b().progressResult, 100);
        // A cancel ends the input like a failure does, but it is told apart by progressResult and
        // must not set the failure flag.
        EXPECT_FALSE(r.b().inputFailed);
    }
}

}  // namespace
}  // namespace ebook::test
