// The special-name, link and link-list records, from link and document
// streams built by hand: golden bytes where the layout is the point, the
// independent reader where the numbers are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HostCalls.h"
#include "LeaftonReader.h"
#include "LinkRecords.h"
#include "LinkStreams.h"
#include "TestHost.h"
#include "Url.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

using test::Bytes;

// Each pair of digits makes one byte, and single spaces may stand between pairs to mark off the
// fields. A space must not split a pair, so every group needs an even number of digits.
Bytes Hex(const std::string& text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The four streams of a conversion's link stage, on the test host.
class LinkStage {
public:
    // The host is a member and is built before this body runs, so its table can already open the
    // streams. The destructor closes them while the host still lives.
    LinkStage() {
        for (HostFile** stream : {&documents, &links, &data, &offsets})
            *stream = host.table().temporaryFile(host.table().userData);
    }
    ~LinkStage() {
        for (HostFile* stream : {documents, links, data, offsets}) host.table().close(host.table().userData, stream);
    }

    // The position returned is the document's identity in the tests: it is what AddLink takes as
    // `to` and what Document reads back.
    std::int32_t AddDocument(const std::string& url, std::int32_t textStart) {
        DocumentEntry entry;
        entry.textStart = textStart;
        entry.urlLength = static_cast<std::uint16_t>(url.size());
        entry.urlCrc = LowerCaseCrc32(url.c_str());
        const std::int32_t at = Append(documents, [&](std::uint8_t* b) { EncodeDocumentEntry(entry, b); },
                                       kDocumentEntrySize, url);
        // Documents form a forward chain. The position of a new entry is known only once it is
        // appended, so the entry before it gets its `next` afterwards. The first document has no
        // entry to patch.
        if (!documentAt.empty()) {
            // The previous entry is read back from the stream rather than remembered, because
            // AddLink may have changed its link chain since it was written. Writing an old copy
            // would undo that.
            DocumentEntry previous = Document(documentAt.back());
            previous.next = at;
            EXPECT_TRUE(WriteDocumentEntry(host.table(), documents, documentAt.back(), previous));
        }
        documentAt.push_back(at);
        return at;
    }

    // A link chained to the document at `to` (or to none when -1).
    std::int32_t AddLink(LinkEntry link, const std::string& url, const std::string& fragment, std::int32_t to = -1) {
        // The string lengths are set here, so callers fill in only the range, target and flags.
        // The CRC fields keep whatever the caller gave, by default the initial values of
        // LinkEntry.
        link.urlLength = static_cast<std::uint16_t>(url.size());
        link.fragmentLength = static_cast<std::uint16_t>(fragment.size());
        const std::int32_t at = Append(links, [&](std::uint8_t* b) { EncodeLinkEntry(link, b); }, kLinkEntrySize,
                                       url + fragment);
        // The link is appended first and hooked in second, as its position is what the chain
        // stores. The first link of a document becomes both firstLink and lastLink. A later one is
        // written into the `next` of the old last link, then takes its place as lastLink. Links
        // thus stay in the order they were added, and linkCount grows by one for each.
        if (to >= 0) {
            DocumentEntry target = Document(to);
            if (target.lastLink >= 0) {
                LinkEntry last = Link(target.lastLink);
                last.next = at;
                EXPECT_TRUE(WriteLinkEntry(host.table(), links, target.lastLink, last));
            } else {
                target.firstLink = at;
            }
            target.lastLink = at;
            ++target.linkCount;
            EXPECT_TRUE(WriteDocumentEntry(host.table(), documents, to, target));
        }
        return at;
    }

    // The sink only borrows the two output streams; the stage goes on owning and closing them.
    RecordSink Sink() { return {&host.table(), data, offsets}; }

    DocumentEntry Document(std::int32_t at) {
        DocumentEntry entry;
        EXPECT_TRUE(ReadDocumentEntry(host.table(), documents, at, entry));
        return entry;
    }
    LinkEntry Link(std::int32_t at) {
        LinkEntry entry;
        EXPECT_TRUE(ReadLinkEntry(host.table(), links, at, entry));
        return entry;
    }

    // The records registered so far, by their offsets.
    std::vector<Bytes> Records() {
        // The offsets stream is a row of 4-byte start positions into the data stream, read here in
        // the machine's own byte order. A record has no stored length: it ends where the next one
        // starts, and the last ends with the data. With starts 0 and 64 and 100 bytes of data, the
        // records are 64 and 36 bytes long.
        const Bytes all = Contents(data);
        const Bytes starts = Contents(offsets);
        std::vector<Bytes> records;
        for (std::size_t i = 0; i + 4 <= starts.size(); i += 4) {
            std::uint32_t start = 0, end = static_cast<std::uint32_t>(all.size());
            std::memcpy(&start, starts.data() + i, 4);
            if (i + 8 <= starts.size()) std::memcpy(&end, starts.data() + i + 4, 4);
            records.emplace_back(all.begin() + start, all.begin() + end);
        }
        return records;
    }

    test::TestHost host;
    HostFile* documents = nullptr;
    HostFile* links = nullptr;
    HostFile* data = nullptr;
    HostFile* offsets = nullptr;
    // Positions in the order of adding, so a test can name the document with a given number, such
    // as documentAt[1023].
    std::vector<std::int32_t> documentAt;

private:
    template <typename Encode>
    std::int32_t Append(HostFile* stream, Encode encode, std::size_t size, const std::string& strings) {
        // The end of the stream, taken before anything is written, is where the entry will stand.
        // The strings follow it directly, without a terminator or padding, so only the lengths in
        // the entry tell where they end.
        const std::int32_t at = SeekToEnd(host.table(), stream);
        // One buffer serves both kinds of entry because a document entry is the larger: 40 bytes
        // against 32 for a link, as the golden bytes of the first test add up.
        std::uint8_t bytes[kDocumentEntrySize];
        encode(bytes);
        EXPECT_TRUE(WriteAll(host.table(), stream, bytes, size));
        EXPECT_TRUE(WriteAll(host.table(), stream, strings.data(), strings.size()));
        return at;
    }
    // An empty stream gives an empty result, and reading its zero bytes must count as success, or
    // Records would fail for a writer that wrote nothing.
    Bytes Contents(HostFile* stream) {
        Bytes bytes(static_cast<std::size_t>(SeekToEnd(host.table(), stream)));
        EXPECT_TRUE(ReadAt(host.table(), stream, 0, bytes.data(), bytes.size()));
        return bytes;
    }
};

// Marks the link as resolved, which the record and list writers require before they use its
// target. Tests that need an open link clear the flags again.
LinkEntry Resolved(std::uint32_t start, std::uint32_t end, std::uint32_t target, std::uint8_t flags = 0) {
    LinkEntry link;
    link.start = start;
    link.end = end;
    link.target = target;
    link.flags = static_cast<std::uint8_t>(kLinkResolved | flags);
    return link;
}

TEST(LinkStreams, EntriesAreLittleEndianFieldByField) {
    LinkEntry link = Resolved(0x01020304, 0x05060708, 0x0A0B0C0D, kLinkGlobalList);
    link.next = -1;
    link.depth = 3;
    link.urlCrc = 0x11223344;
    link.fragmentCrc = kNoCrc;
    link.urlLength = 0x0102;
    link.fragmentLength = 5;
    std::uint8_t bytes[kDocumentEntrySize] = {};
    EncodeLinkEntry(link, bytes);
    // The order is next, start, end, target, flags, depth, two zero bytes, the two CRCs and the
    // two lengths. The two flags combine to 05, and -1 is stored as four FF bytes.
    EXPECT_EQ(Hex("FFFFFFFF 04030201 08070605 0D0C0B0A 05 03 0000 44332211 FFFFFFFF 0201 0500"),
              Bytes(bytes, bytes + kLinkEntrySize));
    const LinkEntry back = DecodeLinkEntry(bytes);
    EXPECT_EQ(link.target, back.target);
    EXPECT_EQ(link.urlLength, back.urlLength);

    DocumentEntry document;
    document.textStart = kTextReaderPage;
    document.depth = 0x0102;
    document.urlLength = 9;
    // The buffer still holds the link's bytes, so a field the encoder forgot would show up: bytes
    // 4 to 7 held the link's start and must now be zero. The FE byte is the low byte of
    // kTextReaderPage, -2.
    EncodeDocumentEntry(document, bytes);
    EXPECT_EQ(Hex("FFFFFFFF 00000000 FFFFFFFF 00000000 FFFFFFFF FFFFFFFF FEFFFFFF 00000000 FFFFFFFF 0201 0900"),
              Bytes(bytes, bytes + kDocumentEntrySize));
}

TEST(LinkStreams, LowerCaseStringsStopAt2047Characters) {
    LinkStage stage;
    const std::string url = "C:\\Site\\" + std::string(3000, 'X');
    ASSERT_TRUE(WriteAll(stage.host.table(), stage.links, url.data(), url.size()));
    char buffer[kUrlSize + 1];
    // A sentinel just past the kUrlSize characters the reader may use. If it changes, the reader
    // wrote beyond its buffer.
    buffer[kUrlSize] = '#';
    std::size_t read = 0;
    ASSERT_TRUE(ReadLowerCaseString(stage.host.table(), stage.links, 0, url.size(), buffer, read));
    // The URL has 3008 characters, yet only 2047 are read and counted, which leaves room for the
    // terminator at index 2047. Being too long is not a failure; the call still returns true.
    EXPECT_EQ(2047u, read);
    EXPECT_EQ('\0', buffer[2047]);
    EXPECT_EQ('#', buffer[kUrlSize]);
    EXPECT_EQ("c:\\site\\xxxx", std::string(buffer, 12));
    // A read from the middle of the stream: five characters from offset 3 are `Site\`, and the
    // terminator goes right behind them.
    ASSERT_TRUE(ReadLowerCaseString(stage.host.table(), stage.links, 3, 5, buffer, read));
    EXPECT_STREQ("site\\", buffer);
}

TEST(LinkRecords, LongLinksAreCutAndFarLinksPrecededByFillers) {
    LinkStage stage;
    stage.AddLink(Resolved(10, 610, 0x1234), "c:\\a.htm", "");  // 600 characters
    // This link and the two after it must leave no trace in the record, each for its own reason:
    // one is not resolved, one is resolved but has no target, and one belongs to a list instead of
    // the text.
    LinkEntry unresolved = Resolved(700, 710, 0x55);
    unresolved.flags = 0;
    stage.AddLink(unresolved, "c:\\b.htm", "");
    stage.AddLink(Resolved(720, 730, kNoTarget), "c:\\b.htm", "");
    stage.AddLink(Resolved(740, 750, 0x66, kLinkGlobalList), "c:\\b.htm", "x");
    // An empty or inverted range covers nothing and adds nothing.
    stage.AddLink(Resolved(300000, 299000, 0x77), "c:\\c.htm", "");
    stage.AddLink(Resolved(800, 800, 0x78), "c:\\c.htm", "");
    // 200000 bytes after the last segment's start (520): three fillers.
    stage.AddLink(Resolved(200520, 200530, 0x99), "c:\\d.htm", "top");

    std::uint32_t records = 0;
    ASSERT_TRUE(WriteLinkRecords(stage.Sink(), stage.links, records));
    ASSERT_EQ(1u, records);
    const std::vector<Bytes> written = stage.Records();
    ASSERT_EQ(1u, written.size());
    // The header gives the high halves of the first and last positions, 0 and 3, and the number of
    // segments, 7. Then come the low halves of the seven starts, followed by that of the last end:
    // 200530 is 3 * 65536 + 3922, and 3922 is 0F52. The lengths and targets follow, and the
    // fillers have zero in both.
    EXPECT_EQ(Hex("0000 0003 0007"
                  "000A 0109 0208 0208 0208 0208 0F48 0F52"
                  "FF FF 5A 00 00 00 0A  00 00 00 00 00 00 00"
                  "00001234 00001234 00001234 00000000 00000000 00000000 00000099"),
              written[0]);
    // The 600 characters become 255 + 255 + 90, each piece keeping the target of the whole link.
    // The fillers step on by 65536 from 520, to 66056, 131592 and 197128. From there the next link
    // is only 3392 away, so no fourth is needed.
    const std::vector<test::LinkSegment> expected = {
        {10, 255, 0x1234},  {265, 255, 0x1234}, {520, 90, 0x1234}, {66056, 0, 0},
        {131592, 0, 0},     {197128, 0, 0},     {200520, 10, 0x99}};
    EXPECT_EQ(expected, test::DecodeLinkRecords(written));
}

TEST(LinkRecords, The257thSegmentStartsARecordOfItsOwn) {
    LinkStage stage;
    std::vector<test::LinkSegment> expected;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // Starts 1000 apart never need a filler, so each link gives exactly one segment and the
        // 300 links split into 256 and 44.
        const std::uint32_t start = i * 1000;  // crosses several 64 K boundaries
        stage.AddLink(Resolved(start, start + 7, i), "c:\\a.htm", "");
        expected.push_back({start, 7, i});
    }
    std::uint32_t records = 0;
    ASSERT_TRUE(WriteLinkRecords(stage.Sink(), stage.links, records));
    ASSERT_EQ(2u, records);
    const std::vector<Bytes> written = stage.Records();
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(8u + 8 * 256, written[0].size());
    // The second record begins with link 256, at 256000, whose high half is 3. It must carry this
    // itself rather than count on from the record before.
    EXPECT_EQ(256000u >> 16, palmdb::GetU16BE(written[1].data()));  // first hi of the second record
    EXPECT_EQ(expected, test::DecodeLinkRecords(written));
}

TEST(LinkRecords, ReaderPagesAreNamedAndTheirLinksTargeted) {
    LinkStage stage;
    // Two of the four documents are ordinary files. They must not use up page numbers, so Home is
    // page 0 and Search is page 1 although Search is the fourth document.
    stage.AddDocument("c:\\site\\index.htm", 0);
    const std::int32_t home = stage.AddDocument("leafton:Home", kTextReaderPage);
    stage.AddDocument("c:\\site\\other.htm", kTextNotConverted);
    const std::int32_t search = stage.AddDocument("LEAFTON:Search", kTextReaderPage);
    const std::int32_t toFrag = stage.AddLink(LinkEntry{}, "leafton:search", "frag", search);
    const std::int32_t toPage = stage.AddLink(LinkEntry{}, "leafton:search", "", search);
    const std::int32_t toName = stage.AddLink(LinkEntry{}, "leafton:home", "Search", home);
    // Not chained to any document, so the writer, which reaches links through the reader pages,
    // has to leave it untouched.
    const std::int32_t plain = stage.AddLink(LinkEntry{}, "c:\\site\\other.htm", "frag");

    std::uint32_t records = 0;
    ASSERT_TRUE(WriteSpecialLinkNames(stage.Sink(), stage.documents, stage.links, records));
    ASSERT_EQ(1u, records);
    const std::vector<Bytes> written = stage.Records();
    ASSERT_EQ(1u, written.size());
    // Three names take 17 (0011) bytes, each with its length in front: 5 for Home, 7 for Search
    // and 5 for frag. The page names come first, without their prefix in whatever case it was
    // written, and then the fragments that are not yet names.
    EXPECT_EQ(Concat({Hex("0008 0000 0003 0011 04"), Text("Home"), Hex("06"), Text("Search"), Hex("04"),
                      Text("frag")}),
              written[0]);
    // The second page (1) through a fragment that became name 3.
    EXPECT_EQ(0xFF000C01u, stage.Link(toFrag).target);
    EXPECT_EQ(0xFF000001u, stage.Link(toPage).target);
    EXPECT_EQ(0xFF000800u, stage.Link(toName).target);  // the name "Search" exists: 2
    for (std::int32_t at : {toFrag, toPage, toName}) EXPECT_EQ(kLinkResolved, stage.Link(at).flags & kLinkResolved);
    EXPECT_EQ(0, stage.Link(plain).flags);
    EXPECT_EQ(0u, stage.Link(plain).target);
}

TEST(LinkRecords, OnlyTheFirst1024ReaderPagesHaveNumbers) {
    LinkStage stage;
    // The page number has ten bits in a target. Page 1024 would run into the name number and read
    // as name 1 on page 0, so pages from there on get neither a name nor a target.
    for (int i = 0; i < 1026; ++i) stage.AddDocument("leafton:page" + std::to_string(i), kTextReaderPage);
    const std::int32_t toLast = stage.AddLink(LinkEntry{}, "leafton:page1023", "", stage.documentAt[1023]);
    const std::int32_t toBeyond = stage.AddLink(LinkEntry{}, "leafton:page1024", "", stage.documentAt[1024]);
    std::uint32_t records = 0;
    ASSERT_TRUE(WriteSpecialLinkNames(stage.Sink(), stage.documents, stage.links, records));
    const std::vector<std::string> names = test::DecodeSpecialNames(stage.Records());
    ASSERT_EQ(1025u, names.size());
    EXPECT_EQ("page0", names[1]);
    EXPECT_EQ("page1023", names[1024]);
    // With a length byte each, the 1024 names take 60 + 630 + 7200 + 216 = 8106 bytes, which is
    // more than one record may hold.
    EXPECT_GT(records, 1u);  // 4096 name bytes at most per record
    EXPECT_EQ(0xFF000000u | 1023, stage.Link(toLast).target);
    EXPECT_EQ(0, stage.Link(toBeyond).flags & kLinkResolved);
}

TEST(LinkRecords, ListsHoldTheirResolvedNamesWithAPadAfterOddNameBytes) {
    LinkStage stage;
    stage.AddLink(Resolved(0, 0, 0x100, kLinkGlobalList), "c:\\a.htm", "a");
    stage.AddLink(Resolved(0, 0, 0x200, kLinkDocumentList), "c:\\a.htm", "x");
    stage.AddLink(Resolved(5, 9, 0x250), "c:\\a.htm", "");
    stage.AddLink(Resolved(0, 0, 0x300, kLinkGlobalList), "c:\\b.htm", "bc");
    // Counted among the three global links passed to the writer below, but not resolved, so the
    // record itself must say 2.
    LinkEntry unresolved = Resolved(0, 0, 0x400, kLinkGlobalList);
    unresolved.flags = kLinkGlobalList;
    stage.AddLink(unresolved, "c:\\c.htm", "zz");

    std::uint16_t global = 0, document = 0;
    ASSERT_TRUE(WriteLinkLists(stage.Sink(), stage.links, 3, 1, global, document));
    EXPECT_EQ(1, global);
    EXPECT_EQ(1, document);
    const std::vector<Bytes> written = stage.Records();
    ASSERT_EQ(2u, written.size());
    // Names end in a zero byte here: `a` and `bc` take 2 + 3 = 5 bytes, and one more zero makes
    // that even before the targets. The 0005 does not count the pad. The second list has two name
    // bytes and needs none.
    EXPECT_EQ(Hex("0008 0000 0002 0005 61 00 62 63 00 00 00000100 00000300"), written[0]);
    EXPECT_EQ(Hex("0008 0000 0001 0002 78 00 00000200"), written[1]);
    const test::LinkList list = test::DecodeLinkList(written[0], false);
    EXPECT_EQ((std::vector<std::string>{"a", "bc"}), list.names);

    LinkStage none;
    // Both counts still hold 1 from the call above, so this also checks that the writer sets them
    // to zero when there is nothing to list.
    ASSERT_TRUE(WriteLinkLists(none.Sink(), none.links, 0, 0, global, document));
    EXPECT_EQ(0, global + document);
    EXPECT_TRUE(none.Records().empty());
}

TEST(LinkRecords, EveryFailedStreamCallFailsTheWriter) {
    using Writer = bool (*)(LinkStage&);
    // Each row wraps one writer behind the same signature, so that the loops below can run them
    // all against the same streams.
    const struct {
        const char* name;
        Writer write;
    } writers[] = {
        {"links",
         [](LinkStage& s) {
             std::uint32_t n = 0;
             return WriteLinkRecords(s.Sink(), s.links, n);
         }},
        {"names",
         [](LinkStage& s) {
             std::uint32_t n = 0;
             return WriteSpecialLinkNames(s.Sink(), s.documents, s.links, n);
         }},
        {"lists",
         [](LinkStage& s) {
             std::uint16_t g = 0, d = 0;
             return WriteLinkLists(s.Sink(), s.links, 1, 1, g, d);
         }},
    };
    for (const auto& writer : writers) {
        for (int kind = 0; kind < 3; ++kind) {
            bool succeeded = false;
            // The first call fails on the first round, the second on the next, and so on, until n
            // is larger than the number of calls the writer makes and it gets through. A fresh
            // stage each time keeps half-written streams from one round out of the next.
            for (int n = 1; n < 200 && !succeeded; ++n) {
                LinkStage stage;
                const std::int32_t page = stage.AddDocument("leafton:p", kTextReaderPage);
                // The four links give every writer something to do: one longer than a segment, one
                // for each list, and one to a reader page with a fragment to name.
                stage.AddLink(Resolved(0, 600, 7), "c:\\a.htm", "");
                stage.AddLink(Resolved(0, 0, 8, kLinkGlobalList), "c:\\a.htm", "g");
                stage.AddLink(Resolved(0, 0, 9, kLinkDocumentList), "c:\\a.htm", "d");
                stage.AddLink(LinkEntry{}, "leafton:p", "f", page);
                test::CallCounts& calls = stage.host.calls;
                test::Faults& faults = stage.host.faults;
                int& count = kind == 0 ? calls.read : kind == 1 ? calls.write : calls.seek;
                int& failAt = kind == 0 ? faults.read : kind == 1 ? faults.write : faults.seek;
                // The faults count calls from the creation of the host, and building the streams
                // has already used some up. Adding the present count makes n count from the
                // writer's first call.
                failAt = count + n;
                succeeded = writer.write(stage);
                // A failure is reported exactly when the failing call was made.
                EXPECT_EQ(count < failAt, succeeded) << writer.name << " kind " << kind << " call " << n;
                // Memory taken from the host must be given back on the failing ways out as well as
                // on the good one.
                EXPECT_EQ(0, stage.host.liveBlocks) << writer.name;
            }
            // Guards the test itself: without a final success, the 199 rounds would have ended
            // before every call had failed once.
            EXPECT_TRUE(succeeded) << writer.name << " kind " << kind;
        }
    }
}

}  // namespace
}  // namespace ebook
