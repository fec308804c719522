// ConvertDocument end to end: classification and dispatch, the database it
// writes (read back by Palm::PDB and by the independent reader), copies of
// Leafton databases, and every injected failure.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "ConvertDocument.h"
#include "DocFixture.h"
#include "HostCalls.h"
#include "LeaftonReader.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The request borrows the host table and both paths, so the caller keeps them alive until the
// conversion has run.
ConversionRequest Request(TestHost& host, const char* source, const char* destination, const char* name = "Book") {
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = source;
    request.destinationPath = destination;
    // Cut like the plug-in cuts it: 31 characters and a NUL.
    std::string cut = std::string(name).substr(0, sizeof request.databaseName - 1);
    // The cut leaves room for the NUL, so copying one byte more than its length stays within the
    // field.
    std::memcpy(request.databaseName, cut.c_str(), cut.size() + 1);
    return request;
}

// The tests convert through this function, so open handles and live blocks are checked after
// failures and cancellations as well as after successes. The checks don't stop the test, and the
// result still reaches the caller.
int Convert(TestHost& host, const ConversionRequest& request, const ContentConverters* converters = nullptr) {
    EngineEnvironment environment = host.Environment(converters ? converters : &BuiltInConverters());
    int result = ConvertDocument(request, environment);
    EXPECT_EQ(host.openHandles, 0) << "a handle was left open";
    EXPECT_EQ(host.liveBlocks, 0) << "a memory block was left allocated";
    return result;
}

// Has Perl's Palm::PDB read the database, as a reader that shares no code with the writer. The
// first line gives name, type, creator, version and record count. One line for each record
// follows, with its ID, dirty flag and length.
std::string PalmPdbDump(const std::string& path) {
    return RunCommand(
        "perl -MPalm::PDB -MPalm::Raw -e '$p = Palm::PDB->new; $p->Load($ARGV[0]); "
        "print join(\" \", $p->{name}, $p->{type}, $p->{creator}, $p->{version}, scalar @{$p->{records}}), \"\\n\"; "
        "printf(\"%d %d %d\\n\", $_->{id}, $_->{attributes}{dirty} ? 1 : 0, length $_->{data}) for @{$p->{records}}' " +
        path);
}

TEST(ConvertDocument, PlainTextBecomesALeaftonDatabase) {
    TestHost host;
    const std::string text = SampleProse(4096 * 9 + 100) + "\r\nlast line\r\n";
    // Real files on disk, because the Perl reader can't see the host's "mem:" files.
    const std::string source = ScratchPath("prose.txt");
    const std::string destination = ScratchPath("prose.pdb");
    host.PutFile(source, BytesOf(text));
    ConversionRequest request = Request(host, source.c_str(), destination.c_str(), "A prose book");
    request.options.plainText = 1;
    ASSERT_EQ(Convert(host, request), kEngineSuccess);

    Bytes database = host.File(destination);
    ASSERT_GE(database.size(), 78u);
    const std::uint8_t* h = database.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h)), "A prose book");
    // The name is 12 characters long, and the rest of its 32-byte field must be zero, not
    // left-over memory.
    EXPECT_EQ(Bytes(h + 12, h + 32), Bytes(20, 0));
    EXPECT_EQ(palmdb::GetU16BE(h + 32), 0);       // attributes
    EXPECT_EQ(palmdb::GetU16BE(h + 34), 0x0100);  // version
    EXPECT_EQ(palmdb::GetU32BE(h + 36), kTestClock);
    EXPECT_EQ(palmdb::GetU32BE(h + 40), kTestClock);
    EXPECT_EQ(Bytes(h + 44, h + 60), Bytes(16, 0));
    EXPECT_EQ(palmdb::GetU32BE(h + 60), palmdb::FourCC("ToGo"));
    EXPECT_EQ(palmdb::GetU32BE(h + 64), palmdb::FourCC("ToGo"));
    EXPECT_EQ(Bytes(h + 68, h + 76), Bytes(8, 0));
    const std::size_t records = palmdb::GetU16BE(h + 76);
    // Nine full blocks and a short tenth hold the text. With record 0 and two group records that
    // makes 13.
    ASSERT_EQ(records, 1u + 10 + 2);  // 10 blocks in 2 groups
    EXPECT_EQ(palmdb::GetU16BE(h + 78 + 8 * records), 0);
    // Two zero bytes separate the record list from the data, so record 0 starts at 80 + 8 * 13 =
    // 184.
    EXPECT_EQ(palmdb::GetU32BE(h + 78), 80 + 8 * records);
    for (std::size_t i = 0; i < records; ++i) {
        const std::uint8_t* entry = h + 78 + 8 * i;
        EXPECT_EQ(entry[4], 0);
        // The attribute byte is zero, and the three ID bytes hold the record's index with its low
        // byte first.
        EXPECT_EQ(entry[5] | entry[6] << 8 | entry[7] << 16, static_cast<int>(i)) << "unique ID of record " << i;
    }

    LeaftonBook book = ReadLeaftonBook(database);
    const Bytes& zero = book.recordZero;
    ASSERT_EQ(zero.size(), 64u);
    std::string expected = text;
    expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    // The length in record 0 is that of the converted text, without the removed CRs.
    EXPECT_EQ(palmdb::GetU32BE(zero.data() + 12), expected.size());
    // Field 18 is the index of the first extra record. With none in the book it equals the record
    // count.
    EXPECT_EQ(palmdb::GetU16BE(zero.data() + 18), records);
    EXPECT_EQ(Bytes(zero.begin() + 20, zero.begin() + 32), Bytes(12, 0));
    EXPECT_EQ(palmdb::GetU32BE(zero.data() + 32), kTestClock);
    EXPECT_EQ(Bytes(zero.begin() + 36, zero.end()), Bytes(28, 0));
    EXPECT_EQ(DecodeText(book.textRecords), expected);

    std::ostringstream dump;
    dump << "A prose book ToGo ToGo 256 " << records << "\n";
    for (std::size_t i = 0; i < records; ++i) {
        // Palm::PDB takes the three ID bytes as big-endian, so record 1, stored as 01 00 00, is
        // printed as 65536. The expression turns the bytes round in the same way.
        std::uint32_t id = static_cast<std::uint32_t>((i & 0xFF) << 16 | (i & 0xFF00) | (i >> 16));
        dump << id << " 0 " << book.records[i].size() << "\n";
    }
    EXPECT_EQ(PalmPdbDump(destination), dump.str());
}

// An empty source still yields a text block holding one line feed, so the book has its usual three
// records: record 0, the block and its group.
TEST(ConvertDocument, EmptyTextBecomesOneLineFeedAndSoftBoundsAreStamped) {
    TestHost host;
    host.PutFile("mem:empty.txt", {});
    ConversionRequest request = Request(host, "mem:empty.txt", "mem:out");
    request.options.plainText = 1;
    request.options.softPageBounds = 1;
    ASSERT_EQ(Convert(host, request), kEngineSuccess);
    LeaftonBook book = ReadLeaftonBook(host.File("mem:out"));
    ASSERT_EQ(book.records.size(), 3u);
    EXPECT_EQ(palmdb::GetU32BE(book.recordZero.data() + 12), 1u);
    EXPECT_EQ(palmdb::GetU16BE(book.recordZero.data() + 18), 3);
    // Field 54 carries the soft page bounds option and is 0 in a book converted without it.
    EXPECT_EQ(palmdb::GetU16BE(book.recordZero.data() + 54), 1);
    EXPECT_EQ(DecodeText(book.textRecords), "\n");
}

// Whatever its name and whatever its records hold: a page whose header
// says Leafton database (a fuzz finding, its first byte the harness's
// options) keeps even a link record that leads past its text.
TEST(ConvertDocument, ALeaftonDatabaseIsCopiedByteForByte) {
    TestHost maker;
    maker.PutFile("mem:book.txt", BytesOf(SampleProse(9000)));
    ConversionRequest first = Request(maker, "mem:book.txt", "mem:book.pdb");
    first.options.plainText = 1;
    ASSERT_EQ(Convert(maker, first), kEngineSuccess);
    const Bytes finding = ReadDiskFile(LS_EBOOK_TESTS_DIR "/../fuzz/corpus/site/index-is-a-leafton-book");
    // The next table starts one byte into the finding, which would be out of range if the file
    // were empty.
    ASSERT_FALSE(finding.empty());
    const struct {
        const char* name;
        const char* path;
        Bytes content;
    } cases[] = {
        {"a book made here", "mem:book.pdb", maker.File("mem:book.pdb")},
        {"an HTML page by name", "mem:index.htm", Bytes(finding.begin() + 1, finding.end())},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile(c.path, c.content);
        // The second source is named like an HTML page, yet the header decides and the copy must
        // be exact.
        ASSERT_EQ(Convert(host, Request(host, c.path, "mem:copy.pdb")), kEngineSuccess) << c.name;
        EXPECT_EQ(host.File("mem:copy.pdb"), c.content) << c.name;
    }
}

TEST(ConvertDocument, RefusesBinarySourcesWithoutCreatingADestination) {
    // The length matters as much as the zero: with fewer than 256 bytes a zero doesn't make the
    // source binary, as the text test below shows.
    Bytes zeroAt200(300, 'a');
    zeroAt200[200] = 0;
    // The zeros are added by resizing, because a string built from a literal would end at the
    // first NUL.
    Bytes bmp = BytesOf("BM");
    bmp.resize(400, 0);
    Bytes jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1};
    jfif.resize(300, 0);
    const struct {
        const char* name;
        Bytes content;
        const char* path;
        int result;
    } cases[] = {
        {"zip", BytesOf("PK\x03\x04rest of an archive"), "mem:a.htm", kEngineUnsupportedSource},
        {"pdf", BytesOf("%PDF-1.4 and more"), "mem:a.htm", kEngineUnsupportedSource},
        {"compound document", BytesOf("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and more"), "mem:a.htm",
         kEngineUnsupportedSource},
        {"zero byte within the first 256", zeroAt200, "mem:a.htm", kEngineUnsupportedSource},
        // Images are never refused as binary; these do not decode.
        {"bitmap", bmp, "mem:a.bmp", kEngineConversionFailed},
        {"jfif", jfif, "mem:a.jpg", kEngineConversionFailed},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile(c.path, c.content);
        EXPECT_EQ(Convert(host, Request(host, c.path, "mem:out")), c.result) << c.name;
        // The destination must not even exist: a source refused or failed here leaves no partial
        // file behind.
        EXPECT_FALSE(host.Exists("mem:out")) << c.name;
    }
}

// These sources reach the text path for different reasons. A '>' counts as markup only after a
// '<', the .TXT ending wins over real tags whatever its case, and the flag lets even a PDF
// signature through as words.
TEST(ConvertDocument, TextIsRecognisedByContentAndByName) {
    Bytes shortWithZeros = BytesOf("plain");
    // 195 zeros follow "plain", but the 200 bytes stay below the 256 at which a zero refuses the
    // source. The conversion then drops them from the text.
    shortWithZeros.resize(200, 0);
    const struct {
        const char* name;
        Bytes content;
        const char* path;
        int plainTextFlag;
        std::string text;
    } cases[] = {
        {"htm file holding text", BytesOf("just words > here"), "mem:a.htm", 0, "just words > here"},
        {"zero bytes in fewer than 256", shortWithZeros, "mem:a.htm", 0, "plain"},
        {"txt extension is never html", BytesOf("<b>bold</b>"), "mem:a.TXT", 0, "<b>bold</b>"},
        {"flag skips classification", BytesOf("%PDF-1.4"), "mem:a.pdf", 1, "%PDF-1.4"},
        {"'>' must follow '<'", BytesOf("a > b < c"), "mem:a.html", 0, "a > b < c"},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile(c.path, c.content);
        ConversionRequest request = Request(host, c.path, "mem:out");
        request.options.plainText = c.plainTextFlag;
        ASSERT_EQ(Convert(host, request), kEngineSuccess) << c.name;
        EXPECT_EQ(DecodeText(ReadLeaftonBook(host.File("mem:out")).textRecords), c.text) << c.name;
    }
}

// Stand-ins for the HTML and image conversions, to see what the engine hands
// them and how it takes their answers.
struct FakeConversions {
    static inline int htmlAnswer = kHtmlDone;
    static inline int imageAnswer = 1;
    static inline int htmlCalls = 0;
    static inline int imageCalls = 0;
    static inline std::string imageName;

    // Plays a whole HTML conversion: it opens and closes documents, writes text and registers one
    // record. The record comes with its count, since the engine builds record 0 from the counts.
    static int Html(HtmlConversionContext& context, const char* path) {
        ++htmlCalls;
        // The first open yields the source itself, later ones a new handle.
        HostFile* first = context.openDocument(context.documents, "whatever.htm", 0);
        EXPECT_EQ(first, context.documents.source);
        context.closeDocument(context.documents, first);
        HostFile* second = context.openDocument(context.documents, path, 1);
        EXPECT_NE(second, context.documents.source);
        context.closeDocument(context.documents, second);
        const char body[] = "converted";
        // One less than the array, so the terminating NUL doesn't become text.
        WriteAll(*context.host, context.textStream, body, sizeof body - 1);
        // One DOCUMENT link list record, registered as every writer does.
        std::uint32_t start = static_cast<std::uint32_t>(SeekToEnd(*context.host, context.recordDataStream));
        WriteHostU32(*context.host, context.recordOffsetStream, start);
        const std::uint8_t record[8] = {0, 8, 0, 0, 0, 0, 0, 0};
        WriteAll(*context.host, context.recordDataStream, record, sizeof record);
        context.counts.documentListPresent = 1;
        context.counts.pageCount = 1;
        // Given after all the output is written, so a cancelled or failed answer comes with usable
        // streams that the engine must throw away.
        return htmlAnswer;
    }
    static int Image(const HostIoTable& host, HostFile*, const char* name, const OptionBlock&, HostFile*,
                     HostFile* destination, PalmClock) {
        ++imageCalls;
        imageName = name;
        // Written to the destination before the answer, so when the answer is 0 the engine has to
        // remove a file that already has content.
        WriteAll(host, destination, "image", 5);
        return imageAnswer;
    }
};

TEST(ConvertDocument, HandsHtmlAndImagesToTheirConversions) {
    // The real test for HTML is kept and just the two conversions are replaced, so the table also
    // checks which of them a source is sent to.
    const ContentConverters fakes = {BuiltInConverters().isHtmlFile, &FakeConversions::Html, &FakeConversions::Image};
    Bytes gif = BytesOf("GIF89a");
    gif.resize(300, 0);
    const struct {
        const char* name;
        Bytes content;
        const char* path;
        int htmlAnswer, imageAnswer;
        int result;
        int htmlCalls, imageCalls;
    } cases[] = {
        {"html done", BytesOf("<p>x</p>"), "mem:a.htm", kHtmlDone, 1, kEngineSuccess, 1, 0},
        {"html cancelled", BytesOf("<p>x</p>"), "mem:a.htm", kHtmlCancelled, 1, kEngineCancelled, 1, 0},
        {"html failed", BytesOf("<p>x</p>"), "mem:a.htm", kHtmlFailed, 1, kEngineConversionFailed, 1, 0},
        {"image written", gif, "mem:a.gif", kHtmlDone, 1, kEngineSuccess, 0, 1},
        {"image failed", gif, "mem:a.gif", kHtmlDone, 0, kEngineConversionFailed, 0, 1},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile(c.path, c.content);
        FakeConversions::htmlAnswer = c.htmlAnswer;
        FakeConversions::imageAnswer = c.imageAnswer;
        FakeConversions::htmlCalls = FakeConversions::imageCalls = 0;
        // The name is 33 characters long. Request cuts it to 31, which takes off both exclamation
        // marks, and the image conversion must get it in that form.
        ConversionRequest request = Request(host, c.path, "mem:out", "An exactly thirty-one long name!!");
        EXPECT_EQ(Convert(host, request, &fakes), c.result) << c.name;
        EXPECT_EQ(FakeConversions::htmlCalls, c.htmlCalls) << c.name;
        EXPECT_EQ(FakeConversions::imageCalls, c.imageCalls) << c.name;
        EXPECT_EQ(host.Exists("mem:out"), c.result == kEngineSuccess) << c.name;
    }
    EXPECT_EQ(FakeConversions::imageName, "An exactly thirty-one long name");

    TestHost host;
    host.PutFile("mem:a.htm", BytesOf("<p>x</p>"));
    FakeConversions::htmlAnswer = kHtmlDone;
    ASSERT_EQ(Convert(host, Request(host, "mem:a.htm", "mem:out"), &fakes), kEngineSuccess);
    std::vector<int> stages;
    for (auto r : host.reports)
        if (r.stage != kStagePercent) stages.push_back(r.stage);
    EXPECT_EQ(stages, std::vector<int>{kStageWriteAfterHtml});
    LeaftonBook book = ReadLeaftonBook(host.File("mem:out"));
    ASSERT_EQ(book.records.size(), 4u);
    const std::uint8_t* zero = book.recordZero.data();
    EXPECT_EQ(palmdb::GetU16BE(zero + 18), 3);  // first extra record
    // The first indexes of the style, special name, link, object and page bound groups. An empty
    // group still gets the running index, here 3, with a count of 0 in the next field.
    const int firstFields[] = {20, 46, 24, 28, 38};
    for (int field : firstFields) {
        EXPECT_EQ(palmdb::GetU16BE(zero + field), 3) << field;
        EXPECT_EQ(palmdb::GetU16BE(zero + field + 2), 0) << field;
    }
    EXPECT_EQ(palmdb::GetU16BE(zero + 36), 1);  // page count
    EXPECT_EQ(palmdb::GetU16BE(zero + 42), 0);  // no GLOBAL list
    EXPECT_EQ(palmdb::GetU16BE(zero + 44), 3);  // the DOCUMENT list
    // The image fields don't follow that pattern: with no images both the first index and the
    // count are 0.
    EXPECT_EQ(palmdb::GetU16BE(zero + 50), 0);
    EXPECT_EQ(palmdb::GetU16BE(zero + 52), 0);
    EXPECT_EQ(book.records[3], (Bytes{0, 8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeText(book.textRecords), "converted");
}

TEST(ConvertDocument, ReportsStagesAndCancelsAtEach) {
    TestHost host;
    host.PutFile("mem:a.txt", BytesOf(SampleProse(4096 * 3)));
    ConversionRequest request = Request(host, "mem:a.txt", "mem:out");
    request.options.plainText = 1;
    ASSERT_EQ(Convert(host, request), kEngineSuccess);
    std::vector<std::pair<int, int>> reports;
    for (auto r : host.reports) reports.emplace_back(r.stage, r.percent);
    // Stage 9 is the percent report and comes seven times; the other stages carry -1 instead of a
    // percentage. Three text blocks give 33, 66 and 100, rounded down, and writing the database
    // goes on from 60 to 100.
    const std::vector<std::pair<int, int>> expected = {
        {5, -1}, {9, 33}, {9, 66}, {9, 100}, {6, -1}, {9, 60}, {9, 80}, {9, 100}, {9, 100}};
    EXPECT_EQ(reports, expected);

    for (int stage : {kStagePlainText, kStageWriteAfterText, kStagePercent}) {
        // cancelAt picks one of several reports of the same stage, which is why the percent stage
        // runs to 7 and the others to 1. Even a cancellation at the last 100 percent must leave no
        // destination.
        for (int at = 1; at <= (stage == kStagePercent ? 7 : 1); ++at) {
            // A new host for each round, so that call counts, faults and files of the round before
            // can't take part.
            TestHost cancelling;
            cancelling.PutFile("mem:a.txt", BytesOf(SampleProse(4096 * 3)));
            cancelling.faults.cancelStage = stage;
            cancelling.faults.cancelAt = at;
            ConversionRequest r = Request(cancelling, "mem:a.txt", "mem:out");
            r.options.plainText = 1;
            EXPECT_EQ(Convert(cancelling, r), kEngineCancelled) << stage << " at " << at;
            EXPECT_FALSE(cancelling.Exists("mem:out")) << stage << " at " << at;
        }
    }
}

TEST(ConvertDocument, InjectedFailuresEndWithTheirResultAndLeaveNoDatabase) {
    const struct {
        const char* name;
        // A pointer to the fault counter to set, so one loop can fail different kinds of call.
        // Calls are counted from 1: the first open is the source, the second the destination.
        int Faults::*member;
        int at;
        int result;
    } cases[] = {
        {"source open", &Faults::open, 1, kEngineSourceNotOpened},
        {"destination open", &Faults::open, 2, kEngineDestinationNotCreated},
        {"first temporary stream", &Faults::temporaryFile, 1, kEngineTemporaryStreamFailed},
        {"fourth temporary stream", &Faults::temporaryFile, 4, kEngineTemporaryStreamFailed},
        {"compressor memory", &Faults::allocate, 1, kEngineConversionFailed},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile("mem:a.txt", BytesOf(SampleProse(5000)));
        host.faults.*c.member = c.at;
        ConversionRequest request = Request(host, "mem:a.txt", "mem:out");
        request.options.plainText = 1;
        EXPECT_EQ(Convert(host, request), c.result) << c.name;
        EXPECT_FALSE(host.Exists("mem:out")) << c.name;
    }
}

// Every call of every kind fails once in turn, for a text file and an HTML
// page on disk, a Doc database with bookmarks and a Leafton database: the
// conversion either still makes the same book (a failed probe that cannot
// change what the source is taken for) or ends with an error code and no
// destination, leaking nothing.
TEST(ConvertDocument, EveryFailingCallEndsCleanly) {
    DocRecords doc;
    doc.text = {BytesOf(SampleProse(4096, 4)), BytesOf(SampleProse(900, 5))};
    // The second bookmark lies past the first record's 4096 bytes, so both text records matter to
    // its target.
    doc.extra = {Bookmark("One", 10), Bookmark("Two", 4500)};
    TestHost maker;
    maker.PutFile("mem:book.txt", BytesOf(SampleProse(4096 * 9 + 7)));
    ConversionRequest making = Request(maker, "mem:book.txt", "mem:book.pdb");
    making.options.plainText = 1;
    ASSERT_EQ(Convert(maker, making), kEngineSuccess);
    const struct {
        const char* name;
        std::string path;
        Bytes content;
    } sources[] = {{"text", ScratchPath("sweep.htm"), BytesOf(SampleProse(4096 * 9 + 7))},
                   {"html", ScratchPath("sweep-page.htm"),
                    BytesOf("<TITLE>t</TITLE><H1>Head</H1><P>" + SampleProse(6000, 6) +
                            "<HR WIDTH=40%><UL><LI>one<LI>two</UL><TABLE BORDER><TR><TD>a<TD>b</TABLE>end")},
                   {"doc", "mem:doc.pdb", BuildDoc(doc)},
                   {"leafton", "mem:book.pdb", maker.File("mem:book.pdb")}};
    const std::string destination = ScratchPath("sweep.pdb");
    const struct {
        // Each row ties the fault to set to the counter that tells how many calls of that kind
        // there were.
        int Faults::*member;
        int CallCounts::*count;
        const char* name;
    } kinds[] = {{&Faults::open, &CallCounts::open, "open"},
                 {&Faults::temporaryFile, &CallCounts::temporaryFile, "temporary"},
                 {&Faults::read, &CallCounts::read, "read"},
                 {&Faults::write, &CallCounts::write, "write"},
                 {&Faults::seek, &CallCounts::seek, "seek"},
                 {&Faults::allocate, &CallCounts::allocate, "allocate"}};
    for (const auto& source : sources) {
        TestHost clean;
        clean.PutFile(source.path, source.content);
        // This run without faults supplies two things: the number of calls of each kind, which
        // bounds the loops below, and the book that a run surviving its fault must equal.
        ASSERT_EQ(Convert(clean, Request(clean, source.path.c_str(), destination.c_str())), kEngineSuccess);
        const Bytes cleanBook = clean.File(destination);
        for (const auto& kind : kinds) {
            // Until the failing call a run repeats the run without faults, so every number up to
            // its count is reached. One past it would fail nothing.
            for (int at = 1; at <= clean.calls.*kind.count; ++at) {
                // The destination is a real file that outlives its host. Without this, a book from
                // an earlier run would look like one left behind by the failure.
                std::remove(destination.c_str());
                TestHost host;
                host.PutFile(source.path, source.content);
                host.faults.*kind.member = at;
                int result = Convert(host, Request(host, source.path.c_str(), destination.c_str()));
                const std::string where = std::string(source.name) + " " + kind.name + " " + std::to_string(at);
                if (result == kEngineSuccess) {
                    // The whole file is compared, so a failed call may not shorten or alter the
                    // book and still report success. The dates agree because the host's clock
                    // stands still.
                    EXPECT_EQ(host.File(destination), cleanBook) << where;
                } else {
                    EXPECT_FALSE(host.Exists(destination)) << where << " gave " << result;
                    // A database whose probe failed is binary data to the next test.
                    if (source.content == sources[0].content) {
                        EXPECT_NE(result, kEngineUnsupportedSource) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace ebook::test
