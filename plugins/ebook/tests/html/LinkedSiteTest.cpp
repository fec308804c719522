// Sites of linked pages held in memory, converted whole through
// ConvertDocument and read back: the text of every page, where each link
// leads, the pages, the link lists, and which paths were opened.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "ConvertDocument.h"
#include "ConvertHtml.h"
#include "LeaftonReader.h"
#include "TestHost.h"
#include "Url.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

// The folder that the page names in each site are relative to. It is put in front of the names
// when the files are stored and shows up again in resolved links.
const std::string kSite = "M:\\site\\";
const std::string kNote = "Note: The hyperlink does not resolve";

// What the tests look at in a converted site. After a failed conversion only result and opened are
// filled in. Offsets into text are compared directly with link targets, as both count from the
// start of the book's decoded text.
struct Book {
    int result = -1;
    std::string text;
    std::vector<LinkSegment> links;
    std::vector<Bytes> globalList;
    std::uint32_t pages = 0;
    std::vector<std::string> opened;

    // Where the link over the first occurrence of `label` leads.
    std::int64_t TargetOf(const std::string& label) const {
        // Only the first occurrence counts, so a label must not turn up earlier in the book's
        // text. A link covers start up to but not including start + length. The result is -1 when
        // the label is missing or no link covers it.
        const std::size_t at = text.find(label);
        for (const LinkSegment& link : links)
            if (at != std::string::npos && link.start <= at && at < link.start + link.length) return link.target;
        return -1;
    }
    // Signed, so that -1 for words not found stays apart from 0, which is a real place: the start
    // of the first page.
    std::int64_t Find(const std::string& words) const {
        const std::size_t at = text.find(words);
        return at == std::string::npos ? -1 : static_cast<std::int64_t>(at);
    }
    int Count(const std::string& words) const {
        int n = 0;
        // The search goes on one character after each match, not after its end, so overlapping
        // matches would be counted too.
        for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
        return n;
    }
};

// Reads a pair of big-endian values from record zero, the first record's index at field and the
// number of records at field + 2, and copies that run. Field 24, used for the link records, takes
// its count from byte 26. A count of 0 gives an empty list.
std::vector<Bytes> Group(const LeaftonBook& book, int field) {
    const std::uint8_t* zero = book.recordZero.data();
    const std::size_t first = palmdb::GetU16BE(zero + field), count = palmdb::GetU16BE(zero + field + 2);
    return std::vector<Bytes>(book.records.begin() + static_cast<std::ptrdiff_t>(first),
                              book.records.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// Each call has a host of its own, so neither files nor open counts carry over between
// conversions. The optional function changes the request's options just before the conversion
// starts.
Book ConvertSite(const std::map<std::string, std::string>& pages, const std::string& source,
                 const std::function<void(OptionBlock&)>& options = {}) {
    TestHost host;
    for (const auto& [name, html] : pages) host.PutFile(kSite + name, Bytes(html.begin(), html.end()));
    ConversionRequest request;
    request.host = &host.table();
    // Kept in a variable because the request stores only a pointer to the characters; a temporary
    // string would be gone before ConvertDocument reads the path.
    const std::string sourcePath = kSite + source;
    request.sourcePath = sourcePath.c_str();
    request.destinationPath = "mem:book.pdb";
    std::strcpy(request.databaseName, "Site");
    if (options) options(request.options);
    Book book;
    book.result = ConvertDocument(request, host.Environment());
    // Checked before the early return, so a conversion that fails has to give back its files and
    // memory as well.
    EXPECT_EQ(0, host.openHandles);
    EXPECT_EQ(0, host.liveBlocks);
    book.opened = host.openedPaths;
    if (book.result != kEngineSuccess) return book;
    const Bytes database = host.File("mem:book.pdb");
    const LeaftonBook read = ReadLeaftonBook(database);
    // Palm::PDB reads the same records as the reader of our own.
    const std::string path = ScratchPath("linked-site.pdb");
    // The Perl module can only load the book from a real file, so the bytes go to disk first. It
    // prints name, type, creator and record count on one line, which must agree with what was read
    // here.
    WriteDiskFile(path, database);
    EXPECT_EQ("Site ToGo ToGo " + std::to_string(read.records.size()) + "\n",
              RunCommand("perl -MPalm::PDB -MPalm::Raw -e '$p = Palm::PDB->new; $p->Load($ARGV[0]); "
                         "print join(\" \", $p->{name}, $p->{type}, $p->{creator}, scalar @{$p->{records}}), \"\\n\"' " +
                         path));
    book.text = DecodeText(read.textRecords);
    book.links = DecodeLinkRecords(Group(read, 24));
    book.pages = palmdb::GetU16BE(read.recordZero.data() + 36);
    // An index of 0 means that the book has no global list, since record 0 is the header and can't
    // be one. globalList therefore holds one record at most.
    const std::uint16_t global = palmdb::GetU16BE(read.recordZero.data() + 42);
    if (global) book.globalList.push_back(read.records[global]);
    return book;
}

// Finds two names that share a full 32-bit checksum by drawing random ones until one repeats. By
// the usual birthday estimate that takes around 80,000 names, hence the hash map. The fixed seed
// gives the same pair on every run.
std::pair<std::string, std::string> CrcCollision() {
    std::unordered_map<std::uint32_t, std::string> seen;
    std::mt19937 random(11);
    for (;;) {
        std::string name(10, 'a');
        for (char& c : name) c = static_cast<char>('a' + random() % 26);
        auto [it, fresh] = seen.emplace(LowerCaseCrc32(name.c_str()), name);
        if (!fresh) return {it->second, name};
    }
}

// The three pages form a ring. Depth 0 keeps the source page alone, 1 adds the page it links to,
// and -1 sets no limit, where the link back to the start must not convert the first page again.
TEST(LinkedSite, LinkDepthDecidesWhichPagesJoinTheBook) {
    const std::map<std::string, std::string> site = {
        {"index.htm", "<P>Home <A HREF=a.htm>to a</A>"},
        {"a.htm", "Page a <A HREF=b.htm>to b</A>"},
        {"b.htm", "Page b <A HREF=index.htm>home</A>"},
    };
    const struct {
        int depth;
        bool a, b;
    } cases[] = {{0, false, false}, {1, true, false}, {-1, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const Book book = ConvertSite(site, "index.htm", [&](OptionBlock& o) { o.maxLinkDepth = c.depth; });
        ASSERT_EQ(kEngineSuccess, book.result);
        EXPECT_EQ(c.a, book.Find("Page a") >= 0);
        EXPECT_EQ(c.b, book.Find("Page b") >= 0);
        // Every link leads somewhere: the page when it is in the book, else the note.
        EXPECT_EQ(c.a ? book.Find("Page a") : book.Find(kNote), book.TargetOf("to a"));
        if (c.a) EXPECT_EQ(c.b ? book.Find("Page b") : book.Find(kNote), book.TargetOf("to b"));
        // The first page begins the book, so the link that closes the ring must lead to offset 0.
        if (c.b) EXPECT_EQ(0, book.TargetOf("home"));
        // One for the source page, one for each page that joined, and one for the page with the
        // note, which is there while b is missing because some link then leads nowhere. The depths
        // 0, 1 and -1 give 2, 3 and 3 pages.
        EXPECT_EQ(c.a + c.b + 1 + !c.b, static_cast<int>(book.pages));
    }
}

TEST(LinkedSite, LinksFindTheirPagesAndAnchors) {
    // Both names become anchors in other.htm, the first one ahead of the second. A lookup by
    // checksum alone could stop at the wrong one, so the link to the second name must land on its
    // own text.
    const auto [first, second] = CrcCollision();
    // Also covers anchors used before they are defined, an anchor of the same name in two pages,
    // an anchor that doesn't exist, and names that differ from the link only in case.
    const std::map<std::string, std::string> site = {
        {"index.htm",
         "<P><A HREF=#top>up</A> <A HREF=a.htm>one</A> <A HREF=b.htm>two</A> <A HREF=other.htm#top>other top</A> "
         "<A HREF=other.htm#nowhere>other start</A> <A HREF=other.htm#" + second + ">second name</A> "
         "<A HREF=missing.htm>gone</A> <A HREF=mailto:a@b.c>mail</A><P><A NAME=top>Top here</A>"},
        {"a.htm", "Page a <A HREF=shared.htm>shared from a</A>"},
        {"b.htm", "Page b <A HREF=SHARED.HTM>shared from b</A>"},
        {"shared.htm", "Shared page"},
        {"other.htm", "Other start <A NAME=" + first + ">First name</A> <A NAME=" + second +
                          ">Second name</A> <A NAME=TOP>Other top</A>"},
    };
    const Book book = ConvertSite(site, "index.htm", [](OptionBlock& o) { o.unresolvedLinkDetail = 1; });
    ASSERT_EQ(kEngineSuccess, book.result);
    // Linked from two pages, once in capitals. The two spellings have to count as one path, or the
    // page would be in the book twice.
    EXPECT_EQ(1, book.Count("Shared page"));
    EXPECT_EQ(book.Find("Shared page"), book.TargetOf("shared from a"));
    EXPECT_EQ(book.Find("Shared page"), book.TargetOf("shared from b"));
    EXPECT_EQ(book.Find("Top here"), book.TargetOf("up"));
    EXPECT_EQ(book.Find("Other top"), book.TargetOf("other top"));
    // The page is found but the anchor is not, so the link falls back to the start of that page.
    EXPECT_EQ(book.Find("Other start"), book.TargetOf("other start"));
    EXPECT_EQ(book.Find("Second name"), book.TargetOf("second name"));
    // Unresolved links each lead to their own line of the page that lists them.
    EXPECT_GE(book.Find("Unresolved Links"), 0);
    // The list shows the resolved path, not the name as written in the page, so the search needs
    // the folder in front.
    EXPECT_EQ(book.Find(kSite + "missing.htm"), book.TargetOf("gone"));
    EXPECT_EQ(book.Find("mailto:a@b.c\n"), book.TargetOf("mail"));
}

// The frameset names itself as its third frame, which must neither convert it again nor loop. The
// saved page links to the address it was saved from, which has to lead back into the book.
TEST(LinkedSite, FramesetsListsAndSavedPages) {
    const std::map<std::string, std::string> site = {
        {"index.htm", "<P><A HREF=frames.htm>frames</A> <A HREF=saved.htm>saved</A>"
                      "<X-LEAFTON ID=x TYPE=global><A HREF=a.htm>A</A> text <A HREF=#top>B</A>"
                      "<A HREF=frames.htm#f>C</A></X-LEAFTON><P>After the list"},
        {"frames.htm", "<FRAMESET><FRAME SRC=left.htm><FRAME SRC=right.htm><FRAME SRC=frames.htm></FRAMESET>"},
        {"left.htm", "Left frame"},
        {"right.htm", "Right frame"},
        {"a.htm", "Page a"},
        {"saved.htm", "<!-- saved from url=(0031)http://example.com/saved.htm -->"
                      "Saved page <A HREF=http://example.com/saved.htm#x>itself</A>"},
    };
    const Book book = ConvertSite(site, "index.htm");
    ASSERT_EQ(kEngineSuccess, book.result);
    EXPECT_EQ(1, book.Count("Left frame"));
    EXPECT_EQ(1, book.Count("Right frame"));
    // A frameset has no text to point at, so a link to it leads to its first frame.
    EXPECT_EQ(book.Find("Left frame"), book.TargetOf("frames"));
    // The fragment of this link has no anchor in the page, so the target is the page's start.
    EXPECT_EQ(book.Find("Saved page"), book.TargetOf("itself"));
    // The list adds entries and no text.
    EXPECT_EQ(-1, book.Find("text"));
    EXPECT_GE(book.Find("After the list"), 0);
    ASSERT_EQ(1u, book.globalList.size());
    const LinkList list = DecodeLinkList(book.globalList[0], false);
    // The three links in the list become its entries in the order written. Going by the last one,
    // a target that is a frameset is replaced by its first frame here too.
    EXPECT_EQ(3u, list.names.size());
    ASSERT_EQ(3u, list.targets.size());
    EXPECT_EQ(static_cast<std::uint32_t>(book.Find("Page a")), list.targets[0]);
    EXPECT_EQ(static_cast<std::uint32_t>(book.Find("Left frame")), list.targets[2]);
}

// Both pages link to the same address, but only the first declares it as its origin. The comment
// here gives the address without the bracketed number used in the test above, so both forms are
// covered.
TEST(LinkedSite, ASavedAddressBelongsToItsOwnPageOnly) {
    const std::map<std::string, std::string> site = {
        {"index.htm", "<!-- saved from url=http://example.com/ -->"
                      "<P>Home <A HREF=a.htm>to a</A> <A HREF=http://example.com/>self</A>"},
        {"a.htm", "Page a <A HREF=http://example.com/>the site</A>"},
    };
    const Book book = ConvertSite(site, "index.htm");
    ASSERT_EQ(kEngineSuccess, book.result);
    EXPECT_EQ(0, book.TargetOf("self"));
    // Page a is no saved copy: its link leaves the book.
    EXPECT_EQ(book.Find(kNote), book.TargetOf("the site"));
}

// By the time the frameset is read, the page in its second frame is already known from the first
// link. The frame must reuse that page, and the frameset skips itself to find it as its target.
TEST(LinkedSite, AFrameOfAPageAlreadyListedIsConvertedOnce) {
    const std::map<std::string, std::string> site = {
        {"index.htm", "<P><A HREF=a.htm>to a</A> <A HREF=frames.htm>to frames</A>"},
        {"a.htm", "Page a"},
        {"frames.htm", "<FRAMESET><FRAME SRC=frames.htm><FRAME SRC=a.htm></FRAMESET>"},
    };
    const Book book = ConvertSite(site, "index.htm");
    ASSERT_EQ(kEngineSuccess, book.result);
    EXPECT_EQ(1, book.Count("Page a"));
    EXPECT_EQ(book.Find("Page a"), book.TargetOf("to frames"));
    EXPECT_EQ(2u, book.pages);  // index and a: a frameset has no text of its own
}

TEST(LinkedSite, PagesDeeperThanALinkEntryHoldAreConvertedWithoutTheirLinks) {
    // Each page leaves a link open, so the next HREF closes it before the
    // tag's NAME is read: at depth 256 that closing is skipped, and the
    // anchor is still recorded.
    std::map<std::string, std::string> site;
    // Makes a chain d0 to d257 in which each page links to the anchor "deep" of the next. With no
    // depth limit set, only the depth a link entry can hold ends the chain.
    for (int i = 0; i < 258; ++i) {
        const std::string n = std::to_string(i);
        site["d" + n + ".htm"] = "doc " + n + "; <A HREF=d" + std::to_string(i + 1) + ".htm#deep>next " + n +
                                 "</A> <A HREF=open.htm>open <A HREF=other.htm NAME=deep>deep " + n + "</A>";
    }
    const Book book = ConvertSite(site, "d0.htm", [](OptionBlock& o) { o.maxLinkDepth = -1; });
    ASSERT_EQ(kEngineSuccess, book.result);
    // The semicolon belongs to the search: it keeps a page number from matching the beginning of a
    // longer one.
    EXPECT_GE(book.Find("doc 256;"), 0);
    EXPECT_EQ(-1, book.Find("doc 257;"));
    EXPECT_EQ(book.Find("deep 1"), book.TargetOf("next 0"));
    // The last link that still works: page 255 reaches the anchor in page 256. That page's own
    // link writes no segment at all, so the next check gets -1 and not the place of the note.
    EXPECT_EQ(book.Find("deep 256"), book.TargetOf("next 255"));
    EXPECT_EQ(-1, book.TargetOf("next 256"));
}

// The link has no text between its tags, so there is nothing for a segment to cover. Following the
// link is a separate matter, and page x must still join the book.
TEST(LinkedSite, AnEmptyLinkWritesNoSegmentButItsPageIsConverted) {
    const Book book = ConvertSite({{"index.htm", "<P>Home<P><A HREF=x.htm></A>"}, {"x.htm", "Page x"}}, "index.htm");
    ASSERT_EQ(kEngineSuccess, book.result);
    EXPECT_GE(book.Find("Page x"), 0);
    EXPECT_TRUE(book.links.empty());
}

// Tries a device name, a stream name, a network share in two spellings and a path from the root.
// These must be turned down before the host is asked to open anything; a step up to the parent
// folder is allowed.
TEST(LinkedSite, OnlyPathsALinkMayOpenAreOpened) {
    const std::map<std::string, std::string> site = {
        {"index.htm", "<P><A HREF=a.htm>a</A> <A HREF=nul.htm>nul</A> <A HREF=b.htm:x>stream</A> "
                      "<A HREF=\\\\srv\\share\\c.htm>share</A> <A HREF=file:////srv/share/d.htm>file share</A> "
                      "<A HREF=%2e%2e/up.htm>up</A> <A HREF=/root.htm>root</A>"},
        {"a.htm", "Page a"},
    };
    const Book book = ConvertSite(site, "index.htm");
    ASSERT_EQ(kEngineSuccess, book.result);
    std::vector<std::string> opened;
    // Keeps the paths on the site's drive and drops the host's other files, such as the book
    // itself.
    for (const std::string& path : book.opened)
        if (path.rfind("M:", 0) == 0) opened.push_back(path);
    // %2e%2e is decoded to two dots and leads from the site folder to the drive's root. No such
    // file was stored, but the attempt to open it is what the list must show.
    EXPECT_EQ((std::vector<std::string>{kSite + "index.htm", kSite + "a.htm", "M:\\up.htm"}), opened);
    for (const char* refused : {"nul", "stream", "share", "file share", "root"})
        EXPECT_EQ(book.Find(kNote), book.TargetOf(refused)) << refused;
}

// Every failing call of the host ends the conversion with a failure and no
// book, or is survived with the very same book; cancels while linked pages
// are converted end with 100.
// The link stream and the work list in the host's files from their first
// byte, as a site too large for their memory has them.
int ConvertHtmlInFiles(HtmlConversionContext& context, const char* sourcePath) {
    // Changes one limit and leaves the rest to the ordinary converter. With the same parameters as
    // ConvertHtml it can take that function's place in the table of converters.
    context.linkStreamMemory = 0;
    return ConvertHtml(context, sourcePath);
}

// Converts a small site once cleanly, then once for every call of the host
// failing in turn and for two cancels: each ends in the clean book or in a
// failure that leaves nothing behind. Gives the clean book.
Bytes ExpectFailuresToEndCleanly(const ContentConverters& converters) {
    const std::map<std::string, std::string> site = {
        {"index.htm", "<A NAME=top>Home</A> <A HREF=a.htm#x>a</A> <A HREF=leafton:page>page</A>"
                      "<X-LEAFTON TYPE=document><A HREF=#top>t</A></X-LEAFTON>"},
        {"a.htm", "Page <A NAME=x HREF=missing.htm>a</A>"},
    };
    // Every run starts with a fresh host, so its call counts begin at zero and a fault number
    // means the same call each time. The files are stored before setUp puts a fault in place.
    // Returns the result together with the calls made.
    auto run = [&](const std::function<void(TestHost&)>& setUp, Bytes& book) {
        TestHost host;
        for (const auto& [name, html] : site) host.PutFile(kSite + name, Bytes(html.begin(), html.end()));
        setUp(host);
        ConversionRequest request;
        request.host = &host.table();
        const std::string source = kSite + "index.htm";
        request.sourcePath = source.c_str();
        request.destinationPath = "mem:book.pdb";
        const int result = ConvertDocument(request, host.Environment(&converters));
        EXPECT_EQ(0, host.openHandles);
        EXPECT_EQ(0, host.liveBlocks);
        book = host.File("mem:book.pdb");
        if (result != kEngineSuccess) EXPECT_FALSE(host.Exists("mem:book.pdb"));
        return std::make_pair(result, host.calls);
    };
    Bytes clean;
    // The clean run supplies both the book to compare with and the number of calls of each kind.
    // As a run with a fault makes the same calls up to that fault, counting from 1 to those totals
    // reaches every one of them.
    const auto [cleanResult, calls] = run([](TestHost&) {}, clean);
    EXPECT_EQ(kEngineSuccess, cleanResult);
    const struct {
        const char* name;
        int count;
        int Faults::*fault;
    } kinds[] = {{"read", calls.read, &Faults::read},
                 {"write", calls.write, &Faults::write},
                 {"seek", calls.seek, &Faults::seek},
                 {"allocate", calls.allocate, &Faults::allocate}};
    for (const auto& kind : kinds) {
        for (int at = 1; at <= kind.count; ++at) {
            Bytes book;
            // kind.fault is a pointer to a member of Faults, which lets one loop set the read,
            // write, seek or allocate fault in turn.
            const int result = run([&](TestHost& h) { h.faults.*kind.fault = at; }, book).first;
            // Success is accepted only with a book that matches the clean one byte for byte, so a
            // fault can't be passed over at the cost of lost content. This needs conversions of
            // the same site to give identical bytes.
            if (result == kEngineSuccess)
                EXPECT_EQ(clean, book) << kind.name << " " << at;
            else
                EXPECT_TRUE(result == kEngineConversionFailed || result == kEngineTemporaryStreamFailed ||
                            result == kEngineSourceNotOpened || result == kEngineDestinationNotCreated)
                    << kind.name << " " << at << ": " << result;
        }
    }
    const struct {
        int stage;
        int at;
    } cancels[] = {{kStageLinkedDocument, 2}, {kStagePercent, 3}};
    for (const auto& cancel : cancels) {
        Bytes book;
        const int result = run(
            [&](TestHost& h) {
                h.faults.cancelStage = cancel.stage;
                h.faults.cancelAt = cancel.at;
            },
            book).first;
        EXPECT_EQ(kEngineCancelled, result) << cancel.stage;
    }
    return clean;
}

// With the link stream and the work list in memory, and in the host's files
// as a site too large for their memory has them: the same book either way.
TEST(LinkedSite, FailuresAndCancelsEndCleanly) {
    // A copy of the usual table with only the HTML converter replaced, so the two rounds differ in
    // where the link stream and the work list are kept and in nothing else.
    ContentConverters inFiles = BuiltInConverters();
    inFiles.convertHtml = &ConvertHtmlInFiles;
    Bytes inMemory, spilled;
    {
        SCOPED_TRACE("in memory");
        inMemory = ExpectFailuresToEndCleanly(BuiltInConverters());
    }
    {
        SCOPED_TRACE("in files");
        spilled = ExpectFailuresToEndCleanly(inFiles);
    }
    // Needed beside the comparison, because two empty books would be equal as well.
    EXPECT_FALSE(inMemory.empty());
    EXPECT_EQ(inMemory, spilled);
}

}  // namespace
}  // namespace ebook::test
