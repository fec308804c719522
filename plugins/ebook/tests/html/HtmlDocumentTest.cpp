// HTML snippets through the handlers and the builder: the exact text, the
// styles in force and the objects written.
#include <gtest/gtest.h>

#include "HtmlFixture.h"
#include "HostCalls.h"
#include "HtmlSteps.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"
#include "palmdb/ByteOrder.h"
#include "TextStyle.h"

namespace ebook::test {
namespace {

// Each row is parsed on its own and its whole text compared, so the breaks count as much as the
// letters. Of "x<P><PLAINTEXT>a<b>" the two breaks due from P must come out before the raw text
// starts, and from then on a tag is plain text. A document that has text ends with a line feed,
// while one made of tags alone gives no byte at all.
TEST(HtmlDocument, SnippetsGiveTheirText) {
    const struct {
        const char* name;
        // Kept as std::string and not as a char pointer because one row holds a NUL, which would
        // end a C string early. The long row needs it too: its decoded '<' is byte 4096 of the
        // text and must stay text there, not open a tag.
        std::string html;
        std::string text;
    } cases[] = {
        {"leading paragraphs", "<P>a<P><P>b", "\n\na\n\nb\n"},
        {"ends inside a paragraph", "<P>words and  more", "\n\nwords and more\n"},
        {"title dropped, text kept", "<TITLE>Report</TITLE>Intro text", "Intro text\n"},
        {"style content skipped", "<STYLE>p {}</STYLE>x<SUB>y", "xy\n"},
        {"head skipped until body", "<HEAD>junk<BODY>text", "text\n"},
        {"head after body", "<BODY><HEAD>x", "x\n"},
        {"last run in head dropped", "<HEAD>never", ""},
        {"script with '<' inside", "a<SCRIPT>if (a<b && c </x) {}</SCRIPT>b", "ab\n"},
        {"unclosed xmp keeps its text", "<XMP>a <b>&amp;\r\n</XM", "\na <b>&amp;\n</XM\n"},
        {"xmp ends at its end tag", "<XMP>x</xMp>y", "\nx\n\ny\n"},
        {"pre keeps line feeds", "<PRE>a\n  b&lt;</PRE>c", "\na\n  b<\n\nc\n"},
        {"plaintext writes breaks first", "x<P><PLAINTEXT>a<b>\r\n", "x\n\na<b>\n"},
        {"end tag of plaintext acts", "x</PLAINTEXT>a<b>", "xa<b>\n"},
        {"br", "a<BR>b<BR><BR>c", "a\nb\n\nc\n"},
        {"list items", "<UL><LI>one<LI>two</UL>after", "\none\ntwo\n\nafter\n"},
        {"decoded '<' fills the buffer", std::string(4095, 'a') + "&lt;b", std::string(4095, 'a') + "<b\n"},
        {"nul dropped", std::string("a\0b", 3), "ab\n"},
        {"empty document", "", ""},
        {"only tags", "<HTML><BODY></BODY></HTML>", ""},
        {"frameset gives nothing", "<FRAMESET><FRAME SRC=a.htm><FRAME SRC=b.htm></FRAMESET>", ""},
        {"text before a frameset ends the document", "before<FRAMESET><FRAME SRC=a.htm>after", "before\n"},
        {"alt text glued to the text before it", "a<IMG ALT=\" the &amp; alt \" SRC=x.gif>b",
         "athe & alt\nb\n"},
        {"table cells start lines", "<TABLE><TR><TD>1<TD>2<TR><TD>3</TABLE>z", "\n1\n2\n3\n\nz\n"},
        {"x-leafton content dropped", "a<X-LEAFTON TYPE=global><A HREF=x>t</A></X-LEAFTON>b", "ab\n"},
        {"end tag of xmp acts", "a</XMP>b<c></XMP>d", "a\n\nb<c>\n\nd\n"},
        {"end tag of body acts", "<HEAD>x</BODY>y", "y\n"},
        {"apostrophe and euro stay literal", "&apos;&euro;", "&apos;&euro;\n"},
    };
    for (const auto& c : cases) {
        ParsedHtml parsed = ParseSnippet(c.html);
        // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
        // failed.
        EXPECT_EQ(parsed.text, c.text) << c.name;
        EXPECT_FALSE(parsed.outputFailed) << c.name;
        // The document's end lies at the end of the text it wrote, also when
        // a FRAMESET followed text.
        if (!c.text.empty()) {
            // back() on an empty vector is undefined, so this has to stop the test before the two
            // lines below.
            ASSERT_FALSE(parsed.objects.empty()) << c.name;
            EXPECT_EQ(parsed.objects.back().kind, kObjectDocumentEnd) << c.name;
            // The end's offset counts the closing line feed: "a\nb\n\nc\n" is 7 bytes long, so the
            // end lies at 7.
            EXPECT_EQ(parsed.objects.back().textOffset, c.text.size()) << c.name;
        }
    }
}

// StyleAt takes an offset into the written text, breaks included. A change in the breaks therefore
// moves the offsets used here, and several texts are asserted first so that this shows up as a
// wrong text and not as a wrong style.
TEST(HtmlDocument, StylesFollowTheElements) {
    // Bold text inside a cell opened inside bold text is plain: TD resets.
    ParsedHtml cell = ParseSnippet("<B>x<TABLE><TR><TD>y</TD></TR></TABLE></B>");
    // The text is x, two breaks, y, two breaks, which puts y at offset 3.
    ASSERT_EQ(cell.text, "x\n\ny\n\n");  // the pending blank line too
    EXPECT_EQ(StyleAt(cell, 0).bold, 1);
    EXPECT_EQ(StyleAt(cell, 3).bold, 0);

    // The link's underline wins whether the U lies outside the link (t at 0) or inside it (u at
    // 2). Only the U on its own (v at 4) gives the plain underline.
    ParsedHtml links = ParseSnippet("<U><A HREF=x>t</A></U> <A HREF=x><U>u</U></A> <U>v</U>");
    ASSERT_EQ(links.text, "t u v\n");
    EXPECT_EQ(StyleAt(links, 0).underline, kUnderlineLink);
    EXPECT_EQ(StyleAt(links, 2).underline, kUnderlineLink);
    EXPECT_EQ(StyleAt(links, 4).underline, kUnderlined);

    ParsedHtml sub = ParseSnippet("<STYLE>p {}</STYLE>x<SUB>y");
    EXPECT_EQ(StyleAt(sub, 0).subscript, 0);
    EXPECT_EQ(StyleAt(sub, 1).subscript, 1);

    // B inside H1 adds to the heading's style and does not replace it: size, level and alignment
    // still hold at the same offset.
    ParsedHtml heading = ParseSnippet("<H1 ALIGN=center><B>T</B></H1>");
    TextStyle h = StyleAt(heading, 2);
    EXPECT_EQ(h.size, 7);
    EXPECT_EQ(h.heading, 1);
    EXPECT_EQ(h.alignment, kAlignCentre);
    EXPECT_EQ(h.bold, 1);

    // The size is a base plus the steps of the open elements. +2 on the starting base of 3 gives 5
    // for a, BASEFONT makes the base 1 for b, and two BIG add 2, so c gets 3. The end tag brings
    // the base back to 3 while both BIG stay open, so d gets 3 + 2 = 5.
    ParsedHtml font = ParseSnippet("<FONT SIZE=+2 WEIGHT=700>a</FONT><BASEFONT SIZE=1>b<BIG><BIG>c</BASEFONT>d");
    EXPECT_EQ(StyleAt(font, 0).size, 5);
    EXPECT_EQ(StyleAt(font, 0).bold, 1);
    EXPECT_EQ(StyleAt(font, 1).size, 1);
    EXPECT_EQ(StyleAt(font, 2).size, 3);
    EXPECT_EQ(StyleAt(font, 3).size, 5);  // the end tag only took the base size away

    // A 257th nested element has no effect.
    std::string deep;
    for (int i = 0; i < 256; ++i) deep += "<EM>";
    // The 256 EM take up every level, so the B after them is the one that must be ignored. Italic
    // shows that the levels already open still hold.
    ParsedHtml full = ParseSnippet(deep + "<B>x");
    EXPECT_EQ(StyleAt(full, 0).italic, 1);
    EXPECT_EQ(StyleAt(full, 0).bold, 0);
}

TEST(HtmlDocument, ListsNumberTheirItems) {
    ParsedHtml ul = ParseSnippet("<UL><LI>one<LI>two</UL>");
    // With the leading break at 0, "one" starts at 1, "two" at 5, and the first break after the
    // list is at 8.
    ASSERT_EQ(ul.text, "\none\ntwo\n\n");
    EXPECT_EQ(StyleAt(ul, 1).marker, 1);
    EXPECT_EQ(StyleAt(ul, 5).marker, 1);
    EXPECT_EQ(StyleAt(ul, 5).indent, 2);
    // The blank line after the list does not carry the marker.
    EXPECT_EQ(StyleAt(ul, 8).marker, 0);

    // An LI's VALUE replaces the running number and the count goes on from it: START gives 5,
    // VALUE gives 9, and the next item gets 10. The items lie at offsets 1, 3 and 5.
    ParsedHtml ol = ParseSnippet("<OL START=5><LI>a<LI VALUE=9>b<LI>c</OL>");
    ASSERT_EQ(ol.text, "\na\nb\nc\n\n");
    EXPECT_EQ(StyleAt(ol, 1).itemNumber, 5);
    EXPECT_EQ(StyleAt(ol, 3).itemNumber, 9);
    EXPECT_EQ(StyleAt(ol, 5).itemNumber, 10);
    EXPECT_EQ(StyleAt(ol, 5).listType, kListDecimal);

    // A TYPE on an LI stays in force for the items after it, so z is small roman like y and not
    // capitals like x.
    ParsedHtml types = ParseSnippet("<OL TYPE=A><LI>x<LI TYPE=i>y<LI>z");
    EXPECT_EQ(StyleAt(types, 1).listType, kListCapitals);
    EXPECT_EQ(StyleAt(types, 3).listType, kListSmallRoman);
    EXPECT_EQ(StyleAt(types, 5).listType, kListSmallRoman);

    // Numbers saturate at the 16 bits the style keeps.
    ParsedHtml high = ParseSnippet("<OL START=65535><LI>a<LI>b<LI VALUE=99999999999>c</OL>");
    ASSERT_EQ(high.text, "\na\nb\nc\n\n");
    EXPECT_EQ(StyleAt(high, 1).itemNumber, 65535);
    // The item after 65535 would be 65536, which wraps to 0 in 16 bits.
    EXPECT_EQ(StyleAt(high, 3).itemNumber, 65535);
    // This VALUE does not fit in 32 bits either, so the parsing of the number has to saturate
    // before the style cuts it to 16.
    EXPECT_EQ(StyleAt(high, 5).itemNumber, 65535);

        // The text is "\na b" up to the list's end, so offset 1 is the item's start and 3 is the
        // run that B opens.
        ParsedHtml first = ParseSnippet("<UL><LI>a <B>b</B></UL>");
    EXPECT_EQ(StyleAt(first, 1).marker, 1);
    EXPECT_EQ(StyleAt(first, 3).marker, 0);  // only the item's first run
}

TEST(HtmlDocument, RulesAndTablesBecomeObjects) {
    const struct {
        const char* html;
        // A negative width is a percentage and a positive one a plain length: 50% is kept as -50,
        // 300 as 300. A percentage above 100 is capped, and a negative WIDTH falls back to the
        // full -100. SIZE=0 gives the usual 2, and a SIZE too large for 32 bits gives INT32_MAX.
        std::int32_t size, width, alignment, noShade;
    } rules[] = {
        {"<HR>", 2, -100, 0, 0},
        {"<HR WIDTH=50%>", 2, -50, 0, 0},
        {"<HR WIDTH=150%>", 2, -100, 0, 0},
        {"<HR WIDTH=-5>", 2, -100, 0, 0},
        {"<HR WIDTH=300 SIZE=0 ALIGN=left NOSHADE>", 2, 300, 2, 1},
        {"<HR SIZE=99999999999 ALIGN=RIGHT>", INT32_MAX, -100, 1, 0},
        {"</HR>", 2, -100, 0, 0},
    };
    for (const auto& r : rules) {
        ParsedHtml parsed = ParseSnippet(std::string("a") + r.html + "b");
        // The rule and the document's end are the only objects, and both indexes used below depend
        // on that.
        ASSERT_EQ(parsed.objects.size(), 2u) << r.html;
        const DocumentObject& rule = parsed.objects[0];
        EXPECT_EQ(rule.kind, kObjectRule) << r.html;
        // In "a\n\nb\n" the rule sits on the second line feed: the first one ends the line of a,
        // the second ends the rule's own line.
        EXPECT_EQ(rule.textOffset, 2u) << r.html;
        EXPECT_EQ(rule.size, r.size) << r.html;
        EXPECT_EQ(rule.ruleWidth, r.width) << r.html;
        EXPECT_EQ(rule.alignment, r.alignment) << r.html;
        EXPECT_EQ(rule.noShade, r.noShade) << r.html;
        EXPECT_EQ(parsed.text, "a\n\nb\n") << r.html;
        EXPECT_EQ(parsed.objects[1].kind, kObjectDocumentEnd);
        EXPECT_EQ(parsed.objects[1].textOffset, 5u);
    }

    const struct {
        const char* html;
        // The sizes are in document order. For the first table they are 3 above it, 1 between the
        // cells a and b, 2 between the two rows and 3 below it. A table with one cell keeps just
        // the outer pair, BORDER=0 draws nothing, and BORDER=99 is held at 3.
        std::vector<std::int32_t> sizes;
    } tables[] = {
        {"<TABLE BORDER><TR><TD>a<TD>b<TR><TD>c</TABLE>", {3, 1, 2, 3}},
        {"<TABLE BORDER=0><TR><TD>a<TD>b</TABLE>", {}},
        {"<TABLE BORDER=99><TR><TD>a</TABLE>", {3, 3}},
    };
    for (const auto& t : tables) {
        ParsedHtml parsed = ParseSnippet(t.html);
        std::vector<std::int32_t> sizes;
        // The document's end is among the objects as well, so the rules have to be picked out by
        // kind.
        for (const auto& o : parsed.objects)
            if (o.kind == kObjectRule) {
                sizes.push_back(o.size);
                EXPECT_EQ(o.noShade, 1);
                EXPECT_EQ(o.ruleWidth, -100);
            }
        EXPECT_EQ(sizes, t.sizes) << t.html;
    }
}

// The hyperlink and image steps are called with what they need, and a
// null step leaves the element's own effect.
struct StepLog {
    // The steps are static functions without a context argument, so the log is shared by every
    // parse and has to be cleared before each one that is checked.
    static inline std::vector<std::string> calls;
    static bool Anchor(DocumentBuilder& b) {
        // The offset shows when the step runs: the text before the tag is already counted, so the
        // A after "ab" logs 2 and its end tag, after "cd", logs 4.
        calls.push_back("anchor@" + std::to_string(b.textOffset));
        return true;
    }
    static bool Finish(DocumentBuilder& b) {
        calls.push_back("finish@" + std::to_string(b.textOffset));
        return true;
    }
    static bool ListLink(DocumentBuilder&, int flag, const char* href) {
        calls.push_back("list " + std::to_string(flag) + " " + href);
        return true;
    }
    static std::int32_t Frame(DocumentBuilder&, const char* src) {
        calls.push_back(std::string("frame ") + src);
        // The log's length serves as the frame's number. After a clear the first frame gets 1 and
        // the second 2, so the value given to Redirect tells which frame it was.
        return static_cast<std::int32_t>(calls.size());
    }
    static bool Redirect(DocumentBuilder&, std::int32_t first) {
        calls.push_back("redirect " + std::to_string(first));
        return true;
    }
    static bool SavedFrom(DocumentBuilder&, const char* comment) {
        calls.push_back(std::string("saved ") + comment);
        return true;
    }
    static void Base(DocumentBuilder&) { calls.push_back("base"); }
    static bool Image(DocumentBuilder& b, const char* src, int alignment, int border) {
        calls.push_back(std::string("image ") + src + " " + std::to_string(alignment) + " " + std::to_string(border));
        // A false return has to keep the ALT text out: "never" must not appear in the parsed text.
        return std::string(src) != "bad";
    }
};

TEST(HtmlDocument, StepsAreCalledWithTheirArguments) {
    HtmlSteps steps{};
    steps.recordAnchorAndLink = &StepLog::Anchor;
    steps.finishLink = &StepLog::Finish;
    steps.addListLink = &StepLog::ListLink;
    steps.addFrame = &StepLog::Frame;
    steps.setFrameRedirect = &StepLog::Redirect;
    steps.savedFrom = &StepLog::SavedFrom;
    steps.setBase = &StepLog::Base;
    steps.addImageReference = &StepLog::Image;
    OptionBlock options;
    options.includeImages = 1;
    StepLog::calls.clear();
    ParsedHtml parsed = ParseSnippet(
        "<!-- saved from url=(0022)http://x.example/ --><BASE HREF=http://y/>ab<A HREF=u>cd</A>"
        "<X-LEAFTON TYPE=Document><A HREF=#p>x</A><A NAME=n></X-LEAFTON>"
        "<CENTER>c<IMG SRC=pic.gif BORDER=7 ALT=alt></CENTER><IMG SRC=bad ALT=never>",
        options, &steps);
    // The x of the link inside X-LEAFTON is not part of the text. CENTER puts "c" on a new line,
    // and the ALT text follows it without a break.
    EXPECT_EQ(parsed.text, "abcd\ncalt\n");
    EXPECT_EQ(StyleAt(parsed, 2).underline, kUnderlineLink);
    // The comment's text arrives with its closing "--" but without the '>'. Inside X-LEAFTON only
    // the A with an HREF makes a list link; the one with a NAME alone makes no call. BORDER=7
    // reaches the image step as 3, and no BORDER as 0.
    const std::vector<std::string> expected = {
        "saved saved from url=(0022)http://x.example/ --", "base", "anchor@2", "finish@4", "list 8 #p",
        "image pic.gif 2 3", "image bad 2 0"};
    EXPECT_EQ(StepLog::calls, expected);

    // Without this clear the first frame would be number 8 after the seven entries above, and the
    // redirect would log 8.
    StepLog::calls.clear();
    ParseSnippet("<FRAMESET><FRAME SRC=a.htm><FRAME><FRAME SRC=b.htm></FRAMESET>", options, &steps);
    // A FRAME without SRC makes no call, and the redirect comes once, after the frames, with the
    // number of the first.
    EXPECT_EQ(StepLog::calls, (std::vector<std::string>{"frame a.htm", "frame b.htm", "redirect 1"}));

    // Null steps: the underline stays, the ALT text too.
    const HtmlSteps none{};
    ParsedHtml bare = ParseSnippet("<A HREF=u>cd</A><IMG SRC=x ALT=y>", options, &none);
    EXPECT_EQ(bare.text, "cdy\n");
    EXPECT_EQ(StyleAt(bare, 0).underline, kUnderlineLink);
    OptionBlock noAlt;
    noAlt.includeAltText = 0;
    // Without the ALT text the line break that would follow it goes as well, so a and b stay on
    // one line.
    EXPECT_EQ(ParseSnippet("a<IMG SRC=x ALT=y>b", noAlt).text, "ab\n");
}

// A pending anchor and an open link move past the breaks written before
// the next text, as the hyperlink steps rely on.
struct AnchorStep {
    static inline std::vector<std::int32_t> linkStarts;
    static bool Record(DocumentBuilder& b) {
        if (GetAttribute(b, kAttrName)) {
            std::uint8_t entry[12] = {};
            // The pending breaks are counted but not yet written, so the sum is where the next
            // text would start as things stand now.
            palmdb::SetU32LE(entry, b.textOffset + static_cast<std::uint32_t>(b.pendingBreaks));
            b.pendingAnchorOffset = static_cast<std::int32_t>(b.textOffset + b.pendingBreaks);
            // The position is taken before the write, while the stream's end is still the start of
            // this entry. Together with the offset above it lets the builder find the entry and
            // correct it when more breaks come.
            b.pendingAnchorPosition = SeekToEnd(*b.host, b.documentStream);
            WriteAll(*b.host, b.documentStream, entry, sizeof entry);
        }
        if (GetAttribute(b, kAttrHref)) b.linkStart = static_cast<std::int32_t>(b.textOffset + b.pendingBreaks);
        return true;
    }
    static bool Finish(DocumentBuilder& b) {
        // The value is logged before it is reset to -1, which stands for no open link.
        linkStarts.push_back(b.linkStart);
        b.linkStart = -1;
        return true;
    }
};

TEST(HtmlDocument, AnchorsAndLinksMovePastBreaks) {
    HtmlSteps steps{};
    steps.recordAnchorAndLink = &AnchorStep::Record;
    steps.finishLink = &AnchorStep::Finish;
    AnchorStep::linkStarts.clear();
    ParsedHtml parsed = ParseSnippet("a<A NAME=x></A><P>b<A HREF=y><BR>c</A>", {}, &steps);
    // The offsets expected below are those of b at 3 and c at 5.
    ASSERT_EQ(parsed.text, "a\n\nb\nc\n");
    // The size of a single entry shows that the offset was corrected in place and no second entry
    // was added.
    ASSERT_EQ(parsed.documentStream.size(), 12u);
    // NAME was recorded right after a, at offset 1. The P then adds two breaks, so the stored
    // offset has to become 3, where b starts.
    EXPECT_EQ(palmdb::GetU32LE(parsed.documentStream.data()), 3u);
    // The first end tag closes an anchor that had no HREF, so it logs -1. The link was opened at
    // 4, right after b, and the BR moves its start to 5.
    EXPECT_EQ(AnchorStep::linkStarts, (std::vector<std::int32_t>{-1, 5}));
}

TEST(HtmlDocument, ObjectEntriesAreWrittenInPlace) {
    // Locals are destroyed in reverse order, so the builder and the stream go before the host
    // whose table they use. Keep the host first.
    TestHost host;
    const HostIoTable& t = host.table();
    ScopedFile objects(t, t.temporaryFile(t.userData));
    ScopedBuilder builder(t);
    DocumentBuilder& b = *builder.get();
    InitBuilder(b, t, nullptr);
    b.objectStream = objects.get();
    // Each entry takes 44 bytes, and an image reference is followed by its path. The four
    // therefore start at 0, 44, 98 (44 + 44 + 10) and 147 (98 + 44 + 5) and end at 191. The
    // positions below rest on this order of calls.
    ASSERT_TRUE(AddRuleEntry(b, 5, 1, 0, 3, -40));
    ASSERT_TRUE(AddImageRefEntry(b, 9, 2, 1, "pics/a.gif"));
    ASSERT_TRUE(AddImageRefEntry(b, 12, 0, 0, "b.gif"));
    ASSERT_TRUE(AddBitmapEntry(b, 16, 8, 0, 20));
    EXPECT_EQ(b.firstImageRef, 44);
    EXPECT_EQ(b.lastImageRef, 44 + 44 + 10);
    EXPECT_EQ(b.firstBitmapObject, 44 + 44 + 10 + 44 + 5);
    EXPECT_EQ(b.objectStreamEnd, 4u * 44 + 15);
    EXPECT_EQ(b.objectCount, 4u);
    EXPECT_EQ(b.imageRefCount, 2u);
    DocumentObject filled;
    filled.textOffset = 9;
    filled.kind = kObjectImageRef;
    filled.sourceLength = 10;
    filled.bitmapPosition = 300;
    filled.width = 16;
    filled.firstReference = 44;
    // This rewrites the 44 bytes of the first image reference only. Its path, right behind them at
    // 88 to 98, and the entries after it must stay as they were.
    ASSERT_TRUE(WriteObjectAt(b, 44, filled));

    Bytes stream(static_cast<std::size_t>(SeekToEnd(t, objects.get())));
    ReadAt(t, objects.get(), 0, stream.data(), stream.size());
    ASSERT_EQ(stream.size(), 4u * 44 + 15);
    const Bytes rule(stream.begin(), stream.begin() + 44);
    // The rule is compared byte by byte because a field moved in both the writer and DecodeObject
    // would still pass a round trip.
    Bytes golden(44, 0);
    golden[0] = 5;
    golden[4] = 1;
    golden[12] = 1;
    golden[20] = 3;
    palmdb::SetU32LE(golden.data() + 24, static_cast<std::uint32_t>(-40));
    EXPECT_EQ(rule, golden);
    EXPECT_EQ(TextOf(Bytes(stream.begin() + 88, stream.begin() + 98)), "pics/a.gif");
    DocumentObject image = DecodeObject(stream.data() + 44);
    EXPECT_EQ(image.bitmapPosition, 300u);
    EXPECT_EQ(image.firstReference, 44);
    EXPECT_EQ(palmdb::GetU16LE(stream.data() + 44 + 20), 10);  // the source length again, 16 bits
    DocumentObject second = DecodeObject(stream.data() + 98);
    // The second reference was not rewritten, so it still holds the -1 it was added with.
    EXPECT_EQ(second.firstReference, -1);
    EXPECT_EQ(second.sourceLength, 5u);
    DocumentObject bitmap = DecodeObject(stream.data() + 147);
    EXPECT_EQ(bitmap.kind, kObjectBitmap);
    EXPECT_EQ(bitmap.byteCount, 20u);
    // Bytes 20 to 23 of an entry depend on its kind: the rule keeps its size there, the bitmap
    // repeats its byte count.
    EXPECT_EQ(palmdb::GetU32LE(stream.data() + 147 + 20), 20u);
}

}  // namespace
}  // namespace ebook::test
