// HTML sources the whole road through ConvertDocument: the book read back by
// Palm::PDB, the independent reader and the record decoder; the title
// reader; progress and cancels; every input or output failure.
#include <gtest/gtest.h>

#include <cstring>

#include "ConvertDocument.h"
#include "ExtraRecordDecoder.h"
#include "HostCalls.h"
#include "HtmlElements.h"
#include "HtmlFixture.h"
#include "HtmlTokenizer.h"
#include "LeaftonReader.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

// Touches the text, style, object and link records in one page. The STYLE body contains a "<" that
// must not start a tag, and the list starts at 3 so that numbering from 1 would show.
const std::string kPage =
    "<HTML><HEAD><TITLE>Sample &amp; book</TITLE><STYLE>b { x<y }</STYLE></HEAD><BODY>\n"
    "<H1 ALIGN=CENTER>Chapter</H1><P>Some <B>bold</B> and <I>italic</I> text.\n"
    "<UL><LI>first<LI>second</UL><HR WIDTH=50%><OL TYPE=a START=3><LI>c<LI>d</OL>\n"
    "<TABLE BORDER><TR><TD>cell</TD><TD><A HREF=x.htm>link</A></TD></TR></TABLE>"
    "<PRE>  pre\n  formatted</PRE>The end.</BODY></HTML>";

// Title and style sheet leave no text, and neither do list markers, which travel as style
// extensions. The source line break after "text." becomes a blank, while PRE keeps its blanks and
// breaks.
const std::string kPageText =
    "\nChapter\n\nSome bold and italic text. \n\nfirst\nsecond\n\n\nc\nd\n\n\ncell\n\nlink\n\n\n"
    "  pre\n  formatted\n\nThe end.\n";
// x.htm is not there: its link leads to the note that follows the page.
const std::string kUnresolvedNote =
    "Note: The hyperlink does not resolve to any location in this document either because the depth of the link "
    "was greater than the maximum specified for conversion or because the hyperlink in the source document was "
    "broken.\n\n";

// The request stores bare pointers, and callers pass temporaries, so the paths are kept in static
// strings. The next call overwrites them: use a request before building another.
ConversionRequest Request(TestHost& host, const std::string& source, const std::string& destination) {
    ConversionRequest request;
    request.host = &host.table();
    static std::string keptSource, keptDestination;
    keptSource = source;
    keptDestination = destination;
    request.sourcePath = keptSource.c_str();
    request.destinationPath = keptDestination.c_str();
    std::strcpy(request.databaseName, "Sample");
    return request;
}

// Checks for open handles and live blocks after each conversion, failed and cancelled ones
// included, so the fault loops below test clean-up as well as the result code.
int Convert(TestHost& host, const ConversionRequest& request) {
    int result = ConvertDocument(request, host.Environment());
    EXPECT_EQ(host.openHandles, 0) << "a handle was left open";
    EXPECT_EQ(host.liveBlocks, 0) << "a memory block was left allocated";
    return result;
}

// What the style, object and page-bound records say, joined across the records of each group in
// text order.
struct Groups {
    std::vector<DecodedRun> runs;
    std::vector<DecodedObject> objects;
    std::vector<std::uint32_t> pageEnds;
};

// The record groups by record 0's directory, each record decoded.
Groups DecodeGroups(const LeaftonBook& book) {
    Groups g;
    const std::uint8_t* zero = book.recordZero.data();
    // A group's directory entry is two 16-bit numbers, high byte first: the index of its first
    // record and, two bytes on, the record count. A count of 0 yields an empty list.
    auto group = [&](int field) {
        std::size_t first = palmdb::GetU16BE(zero + field), count = palmdb::GetU16BE(zero + field + 2);
        return std::vector<Bytes>(book.records.begin() + static_cast<std::ptrdiff_t>(first),
                                  book.records.begin() + static_cast<std::ptrdiff_t>(first + count));
    };
    // The decoders append to the lists and return an error text, so an empty string means the
    // record was well formed.
    for (const Bytes& r : group(20)) EXPECT_EQ(DecodeStyleRecord(r, g.runs), "");
    for (const Bytes& r : group(28)) EXPECT_EQ(DecodeObjectRecord(r, g.objects), "");
    for (const Bytes& r : group(38)) EXPECT_EQ(DecodePageBoundRecord(r, g.pageEnds), "");
    return g;
}

// Runs are half open, so an offset on a boundary belongs to the later run. An offset outside the
// runs, such as that of a word not found, gives 0xFFFF, which matches no expected value.
std::uint16_t AttributesAt(const Groups& g, std::size_t offset) {
    for (const DecodedRun& run : g.runs)
        if (run.start <= offset && offset < run.end) return run.attributes;
    return 0xFFFF;
}

TEST(ConvertHtml, APageBecomesABookWithStylesObjectsAndOnePage) {
    TestHost host;
    // Real files rather than names in the host's memory, because the perl command below has to
    // open the database itself.
    const std::string source = ScratchPath("sample.htm"), destination = ScratchPath("sample.pdb");
    host.PutFile(source, Bytes(kPage.begin(), kPage.end()));
    ASSERT_EQ(Convert(host, Request(host, source, destination)), kEngineSuccess);
    Bytes database = host.File(destination);
    LeaftonBook book = ReadLeaftonBook(database);
    const std::string text = DecodeText(book.textRecords);
    EXPECT_EQ(text, kPageText + kUnresolvedNote);

    const std::uint8_t* zero = book.recordZero.data();
    EXPECT_EQ(palmdb::GetU16BE(zero + 36), 2);  // the page and the note
    EXPECT_EQ(palmdb::GetU16BE(zero + 40), 1);  // one page-bound record for them
    EXPECT_EQ(palmdb::GetU16BE(zero + 22), 1);  // style records
    EXPECT_EQ(palmdb::GetU16BE(zero + 30), 1);  // object records
    EXPECT_EQ(palmdb::GetU16BE(zero + 26), 1);  // the link to the note
    Groups g = DecodeGroups(book);

    // The runs cover the text from 0 without gaps.
    ASSERT_FALSE(g.runs.empty());
    EXPECT_EQ(g.runs.front().start, 0u);
    // Each run must begin exactly where the one before ended; together with the checks on the
    // first start and the last end, this rules out both gaps and overlaps.
    for (std::size_t i = 1; i < g.runs.size(); ++i) EXPECT_EQ(g.runs[i].start, g.runs[i - 1].end);
    EXPECT_EQ(g.runs.back().end, text.size());
    EXPECT_EQ(AttributesAt(g, text.find("Chapter")), 0x100F);  // size 7, heading, centred
    EXPECT_EQ(AttributesAt(g, text.find("bold")), 0x0023);
    EXPECT_EQ(AttributesAt(g, text.find("italic")), 0x0103);
    EXPECT_EQ(AttributesAt(g, text.find("formatted")), 0x0013);
    // The search stops at the first "link", the one in the table cell, before it reaches
    // "hyperlink" in the note.
    EXPECT_EQ(AttributesAt(g, text.find("link")), 0x0083);
    for (const DecodedRun& run : g.runs)
        if (run.start == text.find("d\n")) EXPECT_EQ(run.extension, 0x0321);  // small letters, item 4

    // The 50 % rule and the table's rules: 3 above, 1 between the cells, 3 below.
    std::vector<std::pair<std::uint8_t, std::int32_t>> rules;
    for (const DecodedObject& o : g.objects) rules.emplace_back(o.flags, o.word);
    const std::vector<std::pair<std::uint8_t, std::int32_t>> expected = {
        {0x82, 0x8032}, {0x13, -1}, {0x11, -1}, {0x13, -1}};
    EXPECT_EQ(rules, expected);
    // The rule stands between the two lists, so it is anchored to the line break just before the
    // item "c".
    EXPECT_EQ(g.objects[0].start, text.find("\nc\n"));

    // The script is in single quotes so that the shell leaves its dollar signs to perl. It prints
    // the name and the record count, which must agree with what the test's own reader found.
    std::string dump = RunCommand("perl -MPalm::PDB -MPalm::Raw -e '$p = Palm::PDB->new; $p->Load($ARGV[0]); "
                                  "print $p->{name}, \" \", scalar @{$p->{records}}, \"\\n\"' " +
                                  destination);
    EXPECT_EQ(dump, "Sample " + std::to_string(book.records.size()) + "\n");
}

// Shows the difference between finding the end of the head and finding a title. A closed head
// without a title still returns 1, with an empty name, while running out of input or searching too
// far returns 0.
TEST(ConvertHtml, TitlesNameTheBook) {
    const struct {
        const char* name;
        std::string html;
        int found;
        std::string title;
    } cases[] = {
        {"title", "<html><title> A  &amp; B </title>", 1, "A & B"},
        {"40 letters cut to 31", "<TITLE>" + std::string(40, 'x') + "</TITLE>", 1, std::string(31, 'x')},
        {"head ends first", "<HEAD></HEAD><TITLE>late</TITLE>", 1, ""},
        {"none", "<P>no title at all", 0, ""},
        {"too far", std::string(5000, 'a') + "<TITLE>x</TITLE>", 0, ""},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile("mem:t.htm", Bytes(c.html.begin(), c.html.end()));
        // Prefilled so that an empty expected title proves the name was cleared, even when 0 is
        // returned. The 31 passed below leaves one byte for the terminating NUL.
        char name[32] = "junk";
        EXPECT_EQ(GetHtmlTitle(host.table(), "mem:t.htm", name, 31), c.found) << c.name;
        EXPECT_EQ(std::string(name), c.title) << c.name;
        EXPECT_EQ(host.openHandles, 0);
        EXPECT_EQ(host.liveBlocks, 0);
    }
    TestHost host;
    char name[32];
    EXPECT_EQ(GetHtmlTitle(host.table(), "mem:missing.htm", name, 31), 0);
}

// The first half checks how a file is judged to be HTML, the second how a linked text file is
// converted.
TEST(ConvertHtml, HtmlTestAndLinkedPlainText) {
    const struct {
        const char* path;
        std::string content;
        // A name ending in .txt, in either case, settles it as text whatever the content; .txt
        // elsewhere in the path doesn't. Otherwise a "<" followed by a ">" must lie within 4096
        // bytes, leading white space not counted. After 4094 letters the ">" is byte 4096 and
        // counts; after 4095 it is one too late. The 9000 blanks are skipped.
        bool html;
    } cases[] = {
        {"mem:a.htm", "  \n <p>", true},
        {"mem:a.htm", "a > b < c", false},
        {"mem:a.TXT", "<b>x</b>", false},
        {"mem:a.txt.htm", "<b>x</b>", true},
        {"mem:a.txt/b", "<b>x</b>", true},
        {"mem:a.htm", std::string(4095, 'a') + "<>", false},
        {"mem:a.htm", std::string(4094, 'a') + "<>", true},
        {"mem:a.htm", std::string(9000, ' ') + "<>", true},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile(c.path, Bytes(c.content.begin(), c.content.end()));
        ScopedFile file(host.table(), host.table().open(host.table().userData, c.path, kOpenRead));
        EXPECT_EQ(IsHtmlFile(host.table(), c.path, file.get()), c.html) << c.path << " " << c.content.size();
    }

    TestHost host;
    // The length of 15 keeps the NUL and the "f" after it. CR LF and LF CR each become one break,
    // CR LF LF also gives one, the tab becomes eight spaces, the NUL goes, and a final break is
    // added.
    const std::string plain = std::string("a\r\nb\n\rc\r\n\nd\te\0f", 15);
    host.PutFile("mem:p.txt", Bytes(plain.begin(), plain.end()));
    ScopedFile input(host.table(), host.table().open(host.table().userData, "mem:p.txt", kOpenRead));
    ScopedFile text(host.table(), host.table().temporaryFile(host.table().userData));
    ScopedBuilder builder(host.table());
    DocumentBuilder& b = *builder.get();
    InitBuilder(b, host.table(), nullptr);
    // The text stream has to be in place before output is flushed; the input is attached by
    // BeginDocument and set to its start by ResetInput.
    b.textStream = text.get();
    BeginDocument(b, 0, input.get());
    ResetInput(b);
    EXPECT_EQ(ConvertLinkedPlainText(b), 1);
    // Converted text may still be in the builder's buffer, so it is flushed before the stream's
    // length is taken.
    EXPECT_TRUE(FlushOutput(b));
    Bytes out(static_cast<std::size_t>(SeekToEnd(host.table(), text.get())));
    ReadAt(host.table(), text.get(), 0, out.data(), out.size());
    EXPECT_EQ(TextOf(out), "a\nb\nc\nd        ef\n");
}

// A page is sniffed and then converted from its start: the bytes read for
// the sniff serve the conversion, and the next page never sees them.
TEST(ConvertHtml, ASniffedPageIsReadFromTheHostOnce) {
    const struct {
        const char* path;
        std::string content;
        const char* text;
    } pages[] = {
        {"mem:one.htm", "<P>first page</P>", "\n\nfirst page\n\n"},
        {"mem:two.htm", "<P>second</P>", "\n\nsecond\n\n"},
    };
    TestHost host;
    const HostIoTable& t = host.table();
    for (const auto& page : pages) host.PutFile(page.path, Bytes(page.content.begin(), page.content.end()));
    // One builder serves both pages, so bytes left over from the first sniff would turn up in the
    // second page's text.
    ScopedBuilder builder(t);
    DocumentBuilder& b = *builder.get();
    InitBuilder(b, t, nullptr);
    for (const auto& page : pages) {
        ScopedFile input(t, t.open(t.userData, page.path, kOpenRead));
        ScopedFile text(t, t.temporaryFile(t.userData));
        b.textStream = text.get();
        BeginDocument(b, 0, input.get());
        EXPECT_TRUE(IsHtml(b, page.path)) << page.path;
        // Taken after the sniff has filled the buffer. If the count is unchanged after ParseHtml,
        // the page was converted, up to its end, without another host read.
        const int reads = host.calls.read;
        // Goes back to the start of the input but keeps the bytes already read; without it the
        // parser would start after the part the sniff consumed.
        ResetInput(b);
        EXPECT_EQ(ParseHtml(b), 1) << page.path;
        EXPECT_EQ(host.calls.read, reads) << page.path;
        EXPECT_TRUE(FlushOutput(b));
        Bytes out(static_cast<std::size_t>(SeekToEnd(t, text.get())));
        ReadAt(t, text.get(), 0, out.data(), out.size());
        EXPECT_EQ(TextOf(out), page.text) << page.path;
        // The text file goes out of scope with this iteration while the builder lives on, so the
        // builder must not keep a pointer to it.
        b.textStream = nullptr;
    }
}

TEST(ConvertHtml, ReportsProgressAndCancelsAtEachStage) {
    const std::string page = "<P>" + std::string(3000, 'w') + "</P>";
    TestHost host;
    host.PutFile("mem:p.htm", Bytes(page.begin(), page.end()));
    ASSERT_EQ(Convert(host, Request(host, "mem:p.htm", "mem:out")), kEngineSuccess);
    std::vector<std::pair<int, int>> reports;
    for (auto r : host.reports) reports.emplace_back(r.stage, r.percent);
    // Pairs of stage and percent, with -1 where a stage has no percentage. The page is 3007 bytes
    // long, and 34 and 68 are what 1024 and 2048 bytes of it come to.
    const std::vector<std::pair<int, int>> html = {
        // The HTML test reads the first window before the document does.
        {0, -1}, {7, -1}, {9, 0}, {9, 0}, {9, 34}, {9, 68}, {9, 100}, {9, 10}, {2, -1}, {9, 20}, {9, 25},
        {9, 40}, {9, 50}, {9, 65}, {9, 80}, {9, 90}, {9, 95}, {9, 100}, {3, -1}};
    // Checked first because resize would otherwise pad a short list with zero pairs. Reports made
    // after stage 3 begins are cut off and not compared.
    ASSERT_GE(reports.size(), html.size());
    reports.resize(html.size());
    EXPECT_EQ(reports, html);

    for (int stage : {kStageHtmlStart, kStageLinkedDocument, kStagePercent, kStageExtraRecords}) {
        // The list above contains fifteen percentage reports, and cancelling is tried at each one.
        // The other stages are cancelled at their first report.
        for (int at = 1; at <= (stage == kStagePercent ? 15 : 1); ++at) {
            TestHost cancelling;
            cancelling.PutFile("mem:p.htm", Bytes(page.begin(), page.end()));
            cancelling.faults.cancelStage = stage;
            cancelling.faults.cancelAt = at;
            EXPECT_EQ(Convert(cancelling, Request(cancelling, "mem:p.htm", "mem:out")), kEngineCancelled)
                << stage << " at " << at;
            EXPECT_FALSE(cancelling.Exists("mem:out"));
        }
    }
}

// A read that fails inside the document, or a write of its text, styles or
// objects that fails, is no complete book: 106, not a shortened success.
TEST(ConvertHtml, InputAndOutputFailuresFailTheConversion) {
    // The heading, the rule and the bold letter make the conversion write styles and an object
    // besides the text, and 5000 letters take it past one 4096-byte stretch.
    const std::string page = "<H1>t</H1>" + std::string(5000, 'x') + "<HR><B>y</B>";
    TestHost clean;
    clean.PutFile("mem:p.htm", Bytes(page.begin(), page.end()));
    ASSERT_EQ(Convert(clean, Request(clean, "mem:p.htm", "mem:out")), kEngineSuccess);
    // The clean run tells how many host calls there are to fail; the same page on a fresh host
    // makes the same calls up to the fault.
    const int reads = clean.calls.read, writes = clean.calls.write;
    int readFailures = 0, writeFailures = 0;
    for (int at = 1; at <= reads; ++at) {
        TestHost host;
        host.PutFile("mem:p.htm", Bytes(page.begin(), page.end()));
        host.faults.read = at;
        int result = Convert(host, Request(host, "mem:p.htm", "mem:out"));
        readFailures += result == kEngineConversionFailed;
        // A failed read may go without harm, but then the book must equal the clean one byte for
        // byte.
        if (result == kEngineSuccess) EXPECT_EQ(host.File("mem:out"), clean.File("mem:out")) << "read " << at;
    }
    for (int at = 1; at <= writes; ++at) {
        TestHost host;
        host.PutFile("mem:p.htm", Bytes(page.begin(), page.end()));
        host.faults.write = at;
        int result = Convert(host, Request(host, "mem:p.htm", "mem:out"));
        writeFailures += result == kEngineConversionFailed;
        // Names the write that went unnoticed; the count after the loop is stricter and wants the
        // same conversion error for each of them.
        EXPECT_NE(result, kEngineSuccess) << "write " << at;
    }
    // Keeps the loop from passing merely because read failures were tolerated: at least five must
    // stop the conversion.
    EXPECT_GT(readFailures, 4);
    EXPECT_EQ(writeFailures, writes);
}

// The builder and its buffers are several allocations: whichever of them,
// or any later one, the host refuses, the conversion fails and gives back
// every block it had, unless the block only made the work faster and the
// book comes out the same without it.
TEST(ConvertHtml, RefusedAllocationsFailTheConversionAndFreeTheRest) {
    TestHost clean;
    clean.PutFile("mem:p.htm", Bytes(kPage.begin(), kPage.end()));
    ASSERT_EQ(Convert(clean, Request(clean, "mem:p.htm", "mem:out")), kEngineSuccess);
    ASSERT_GT(clean.calls.allocate, 6);
    int failures = 0;
    // Refuses one allocation per run, from the first to the last that the clean run made, with a
    // fresh host each time so that counts and files start from nothing.
    for (int at = 1; at <= clean.calls.allocate; ++at) {
        TestHost host;
        host.PutFile("mem:p.htm", Bytes(kPage.begin(), kPage.end()));
        host.faults.allocate = at;
        if (Convert(host, Request(host, "mem:p.htm", "mem:out")) == kEngineSuccess) {
            // Success is accepted only when the missing block made no difference to the book.
            EXPECT_EQ(host.File("mem:out"), clean.File("mem:out")) << "allocation " << at;
        } else {
            ++failures;
            EXPECT_FALSE(host.Exists("mem:out")) << "allocation " << at;
        }
        EXPECT_EQ(host.liveBlocks, 0) << "allocation " << at;
    }
    // At least seven refusals must be fatal, so treating needed blocks as optional can't pass
    // unnoticed.
    EXPECT_GT(failures, 6);
}

}  // namespace
}  // namespace ebook::test
