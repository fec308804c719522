// The work list and link resolution over the document and link streams,
// with documents "converted" by hand: their anchors and links written as a
// conversion writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DocumentUrlIndex.h"
#include "HostCalls.h"
#include "LinkAppendBuffer.h"
#include "LinkResolution.h"
#include "TestHost.h"
#include "Url.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

// Lets the tests pass plain C strings, with null for a missing URL or fragment stored as length 0.
// The qualified name reaches the function under test, which takes the lengths explicitly.
bool AddLinkEntry(const LinkStore& store, std::uint8_t depth, std::uint32_t start, std::uint32_t end,
                  std::uint8_t flags, const char* url, const char* fragment) {
    return ebook::AddLinkEntry(store, depth, start, end, flags, url, url ? std::strlen(url) : 0, fragment,
                               fragment ? std::strlen(fragment) : 0);
}

// Unlike the strings of a link, the name must not be null, since its length is measured without a
// check. The position returned is that of the new anchor in the document stream.
bool AddAnchorEntry(const LinkStore& store, std::uint32_t textOffset, const char* name, std::int32_t& position) {
    return ebook::AddAnchorEntry(store, textOffset, name, std::strlen(name), position);
}

// The offset counts from the start of the whole text, not of the page: the page that starts at
// 1000 has anchors from 1010 on. A resolved link gets this number as its target unchanged.
struct Anchor {
    std::uint32_t offset;
    std::string name;
};

struct Link {
    std::uint32_t start;
    std::string url;  // as the conversion stores it: absolute, without the fragment
    std::string fragment;
};

// Holds what a conversion keeps between documents: the two streams on a test host and the state of
// the work list. Tests work on the members directly, to add buffers, an index or faults.
class WorkList {
public:
    WorkList() {
        store.host = &host.table();
        store.documents = host.table().temporaryFile(host.table().userData);
        store.links = host.table().temporaryFile(host.table().userData);
    }
    ~WorkList() {
        host.table().close(host.table().userData, store.documents);
        host.table().close(host.table().userData, store.links);
    }

    // Returns the position of the entry in the document stream, by which all later calls know the
    // document. It stays -1 if the call fails.
    std::int32_t Add(const std::string& url, std::uint16_t depth = 0) {
        std::int32_t at = -1;
        EXPECT_TRUE(AddDocumentEntry(store, list, depth, url.c_str(), at));
        return at;
    }

    // Records a document's anchors and links as its conversion would, then
    // resolves its own links and queues the others. Returns the first link.
    std::int32_t Convert(std::int32_t entry, std::int32_t textStart, const std::vector<Anchor>& anchors,
                         const std::vector<Link>& links) {
        DocumentEntry document;
        EXPECT_TRUE(ReadDocumentEntry(host.table(), store.documents, entry, document));
        // Taken before the anchors are added, so this is where the first of them will stand. Only
        // the position and the number of anchors go into the document entry, so the anchors must
        // follow each other with no other entry between them. An append buffer in use must be
        // empty at this point, because the end of the stream does not count what waits.
        const std::int32_t firstAnchor = SeekToEnd(host.table(), store.documents);
        for (const Anchor& anchor : anchors) {
            std::int32_t at = 0;
            EXPECT_TRUE(AddAnchorEntry(store, anchor.offset, anchor.name.c_str(), at));
        }
        // The same holds for the links: the calls below find them by the first position and the
        // count alone.
        const std::int32_t firstLink = SeekToEnd(host.table(), store.links);
        for (const Link& link : links)
            EXPECT_TRUE(AddLinkEntry(store, static_cast<std::uint8_t>(document.depth), link.start, link.start + 4, 0,
                                     link.url.c_str(), link.fragment.c_str()));
        // Receives the entry as it stands after finishing, with the anchors and text start that
        // ResolveLocalLinks needs to find targets within the page.
        DocumentEntry finished;
        EXPECT_TRUE(FinishDocumentEntry(store, entry, static_cast<std::uint32_t>(anchors.size()), firstAnchor,
                                        textStart, finished));
        const auto count = static_cast<std::uint32_t>(links.size());
        EXPECT_TRUE(ResolveLocalLinks(store, entry, finished, firstLink, count));
        EXPECT_TRUE(QueueLinkedDocuments(store, list, document.depth, firstLink, count));
        return firstLink;
    }

    std::vector<LinkEntry> Links() {
        // Link entries vary in length because their strings follow them, so the next one can be
        // found only from the lengths in the one just read.
        std::vector<LinkEntry> links;
        const std::int32_t end = SeekToEnd(host.table(), store.links);
        for (std::int64_t at = 0; at < end;) {
            LinkEntry link;
            EXPECT_TRUE(ReadLinkEntry(host.table(), store.links, at, link));
            links.push_back(link);
            at = NextLinkAt(at, link);
        }
        return links;
    }

    struct Document {
        std::int32_t at;
        std::string url;
        DocumentEntry entry;
    };
    std::vector<Document> Documents() {
        std::vector<Document> documents;
        std::int32_t current = -1;
        std::uint16_t depth = 0;
        char url[kUrlSize];
        // A position of -1 starts the walk and also marks its end, so a true result alone does not
        // mean that another document was found.
        while (GetNextDocument(store, current, depth, url) && current != -1) {
            DocumentEntry entry;
            EXPECT_TRUE(ReadDocumentEntry(host.table(), store.documents, current, entry));
            // The depth is reported twice, by the walk and in the entry, and the two must agree.
            EXPECT_EQ(depth, entry.depth);
            documents.push_back({current, url, entry});
        }
        return documents;
    }

    test::TestHost host;
    // No append buffers are set at first, so entries are written at once; a test that wants them
    // to wait sets the pointers itself.
    LinkStore store{};
    WorkListState list;
};

// Two different names with the same case-blind CRC, found by search.
std::pair<std::string, std::string> CrcCollision() {
    std::unordered_map<std::uint32_t, std::string> seen;
    // The fixed seed makes every run find the same pair.
    std::mt19937 random(7);
    // With 32-bit CRCs, two of the random names are likely to agree after something like eighty
    // thousand draws, so the search is short. A name drawn twice would end it too, which is why
    // the tests check that the two differ.
    for (;;) {
        std::string name(10, 'a');
        for (char& c : name) c = static_cast<char>('a' + random() % 26);
        auto [it, fresh] = seen.emplace(LowerCaseCrc32(name.c_str()), name);
        if (!fresh) return {it->second, name};
    }
}

TEST(LinkResolution, DocumentsAreQueuedOnceBreadthFirstAtTheirLowestDepth) {
    WorkList w;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    // Five links make only three new documents: the two spellings of b are one document with two
    // links, and the link to the index finds the entry already there.
    w.Convert(source, 0, {{40, "top"}},
              {{1, "c:\\s\\b.htm", ""},
               {2, "C:\\S\\B.HTM", "x"},
               {3, "c:\\s\\c.htm", ""},
               {4, "c:\\s\\index.htm", "TOP"},
               {5, "leafton:home", ""}});
    auto documents = w.Documents();
    // The order is that of first mention: index, b, c, then the reader page. The reader page is
    // queued like the others but is marked by its text start and counted in specialCount.
    ASSERT_EQ(4u, documents.size());
    EXPECT_EQ("c:\\s\\b.htm", documents[1].url);
    EXPECT_EQ(2u, documents[1].entry.linkCount);
    EXPECT_EQ(1, documents[1].entry.depth);
    EXPECT_EQ(kTextReaderPage, documents[3].entry.textStart);
    EXPECT_EQ(1u, w.list.specialCount);
    // The link into the page itself was resolved at once, by its anchor.
    const std::vector<LinkEntry> links = w.Links();
    EXPECT_EQ(kLinkResolved, links[3].flags);
    EXPECT_EQ(40u, links[3].target);
    // The link to b stays open, as b has no text start until it is converted.
    EXPECT_EQ(0, links[0].flags);

    // b, at depth 1, links c again and a new d, which comes last at depth 2.
    w.Convert(documents[1].at, 100, {}, {{101, "c:\\s\\c.htm", ""}, {102, "c:\\s\\d.htm", ""}});
    documents = w.Documents();
    ASSERT_EQ(5u, documents.size());
    // Seen from b, c would lie at depth 2, but it keeps its place and the depth of 1 it got from
    // the index. Only its link count grows.
    EXPECT_EQ("c:\\s\\c.htm", documents[2].url);
    EXPECT_EQ(1, documents[2].entry.depth);
    EXPECT_EQ(2u, documents[2].entry.linkCount);
    EXPECT_EQ("c:\\s\\d.htm", documents[4].url);
    EXPECT_EQ(2, documents[4].entry.depth);

    // A link from a shallower document lowers the target's depth.
    const std::int32_t firstLink = SeekToEnd(w.host.table(), w.store.links);
    // d was queued at depth 2 from b. A link at depth 0 puts it at 1, and the entry is changed in
    // place, so the number of documents stays 5.
    ASSERT_TRUE(AddLinkEntry(w.store, 0, 7, 9, 0, "c:\\s\\d.htm", nullptr));
    ASSERT_TRUE(QueueLinkedDocuments(w.store, w.list, 0, firstLink, 1));
    EXPECT_EQ(1, w.Documents()[4].entry.depth);
    EXPECT_EQ(5u, w.list.entryCount);

    // A link that ends before it starts covers no text, yet its document is queued.
    const std::int32_t inverted = SeekToEnd(w.host.table(), w.store.links);
    ASSERT_TRUE(AddLinkEntry(w.store, 0, 90, 80, 0, "c:\\s\\e.htm", nullptr));
    ASSERT_TRUE(QueueLinkedDocuments(w.store, w.list, 0, inverted, 1));
    ASSERT_EQ(6u, w.Documents().size());
    EXPECT_EQ("c:\\s\\e.htm", w.Documents()[5].url);
    EXPECT_EQ(1u, w.Documents()[5].entry.linkCount);
}

// One queue for document after document, as a conversion keeps it: the
// chains wait in memory until Finish, and a depth lowered in the stream in
// the meantime (by a frame) is never raised again by the queue.
TEST(LinkResolution, AQueueKeptAcrossDocumentsChainsEveryLinkInOrder) {
    WorkList w;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    // Declared after the work list whose streams it uses, so it is destroyed first.
    LinkQueue queue(w.store);
    // Writes the links and queues them under the given depth, as one document would. The position
    // of the first is returned so that the chain ends can be checked against it.
    auto queueLinks = [&](std::uint16_t depth, const std::vector<std::string>& urls) {
        const std::int32_t first = SeekToEnd(w.host.table(), w.store.links);
        for (const std::string& url : urls)
            EXPECT_TRUE(AddLinkEntry(w.store, static_cast<std::uint8_t>(depth), 1, 2, 0, url.c_str(), nullptr));
        EXPECT_TRUE(queue.Queue(w.list, depth, first, static_cast<std::uint32_t>(urls.size())));
        return first;
    };
    // Over the three calls the links are numbered 0 to 6 in stream order: b, c, b, then d, c, then
    // d, index. The expected counts and chain ends below use these numbers.
    const std::int32_t fromSource = queueLinks(0, {"c:\\s\\b.htm", "c:\\s\\c.htm", "c:\\s\\b.htm"});
    std::vector<WorkList::Document> documents = w.Documents();
    ASSERT_EQ(3u, documents.size());
    const std::int32_t b = documents[1].at, c = documents[2].at;
    const std::int32_t fromB = queueLinks(1, {"c:\\s\\d.htm", "c:\\s\\c.htm"});
    const std::int32_t d = w.Documents()[3].at;
    // The queue met d from depth 1 and so put it at 2. The stream now says 0, and the next link,
    // from depth 0, would make it 1. The entry must still say 0 after Finish.
    ASSERT_TRUE(LowerDocumentDepth(w.store, d, 0));
    queueLinks(0, {"c:\\s\\d.htm", "c:\\s\\index.htm"});
    ASSERT_TRUE(queue.Finish());

    documents = w.Documents();
    ASSERT_EQ(4u, documents.size());
    EXPECT_EQ(0, documents[3].entry.depth);
    const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {{source, 1}, {b, 2}, {c, 2}, {d, 2}};
    const std::vector<LinkEntry> links = w.Links();
    std::vector<std::int32_t> positions;
    // The entries do not know their own positions, so these are worked out again from the lengths.
    // Each step uses the entry whose position was pushed last.
    for (std::int64_t at = 0; positions.size() < links.size(); at = NextLinkAt(at, links[positions.size() - 1]))
        positions.push_back(static_cast<std::int32_t>(at));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DocumentEntry& entry = documents[i].entry;
        EXPECT_EQ(expected[i].second, entry.linkCount) << i;
        // Walked from the first link, the chain ends at the last.
        std::int32_t at = entry.firstLink;
        for (std::uint32_t n = 1; n < entry.linkCount; ++n) {
            const auto k = static_cast<std::size_t>(std::find(positions.begin(), positions.end(), at) - positions.begin());
            ASSERT_LT(k, links.size()) << i;
            at = links[k].next;
        }
        EXPECT_EQ(entry.lastLink, at) << i;
    }
    EXPECT_EQ(fromSource, documents[1].entry.firstLink);
    EXPECT_EQ(positions[2], documents[1].entry.lastLink);
    EXPECT_EQ(positions[1], documents[2].entry.firstLink);
    EXPECT_EQ(positions[4], documents[2].entry.lastLink);
    EXPECT_EQ(fromB, documents[3].entry.firstLink);
    EXPECT_EQ(positions[5], documents[3].entry.lastLink);
    // A document found again by a link to itself gets a chain like any other: here it is just the
    // last of the seven links.
    EXPECT_EQ(positions[6], documents[0].entry.firstLink);
}

TEST(LinkResolution, FragmentsFindTheirAnchorsByNameEvenWhenCrcsCollide) {
    const auto [first, second] = CrcCollision();
    ASSERT_NE(first, second);
    // The pair must differ as names and agree as CRCs; otherwise the lookups below would prove
    // nothing about comparing the names themselves.
    ASSERT_EQ(LowerCaseCrc32(first.c_str()), LowerCaseCrc32(second.c_str()));
    WorkList w;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    const std::int32_t other = w.Add("c:\\s\\other.htm", 1);
    const std::int32_t small = w.Add("c:\\s\\small.htm", 1);
    // The index is converted before its targets, so all its links stay open and are left to
    // ResolveLinks. The second of the colliding names is asked for first, so taking whichever
    // anchor has the right CRC gives a wrong answer for one of them.
    w.Convert(source, 0, {},
              {{1, "c:\\s\\other.htm", second},
               {2, "c:\\s\\other.htm", first},
               {3, "c:\\s\\other.htm", "nowhere"},
               {4, "c:\\s\\other.htm", ""},
               {5, "c:\\s\\other.htm", "far"},
               {6, "c:\\s\\other.htm", "Top"},
               {7, "c:\\s\\small.htm", second},
               {8, "c:\\s\\small.htm", first}});
    // More anchors than a table holds: "far" is found beyond them.
    std::vector<Anchor> anchors = {{1010, first}, {1020, second}, {1030, "top"}};
    // The three anchors above come first and this loop alone adds as many as the table can hold,
    // so `far`, added last, is sure to lie beyond it.
    for (std::uint32_t i = 0; i < kMaxLoadedAnchors; ++i) anchors.push_back({2000 + i, "a" + std::to_string(i)});
    anchors.push_back({9999, "far"});
    w.Convert(other, 1000, anchors, {});
    // A table that holds every anchor of its page.
    w.Convert(small, 500, {{510, first}, {520, second}}, {});
    ASSERT_TRUE(ResolveLinks(w.store));
    const std::vector<LinkEntry> links = w.Links();
    // An unknown fragment and an empty one both lead to the start of the page, 1000. `Top` finds
    // the anchor `top` at 1030, since case does not count. On the small page the colliding names
    // give 520 and 510.
    const std::uint32_t expected[] = {1020, 1010, 1000, 1000, 9999, 1030, 520, 510};
    ASSERT_EQ(std::size(expected), links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(expected[i], links[i].target) << i;
        EXPECT_EQ(kLinkResolved, links[i].flags & kLinkResolved) << i;
    }
}

// A page with more anchors than a table holds: links into it, from itself
// and from another page, find the first anchor of their name in the page's
// order, and the anchors past the table are read once, not once a link.
TEST(LinkResolution, AnchorsPastTheTableAreFoundInPageOrderAndReadOnce) {
    const auto [first, second] = CrcCollision();
    constexpr std::uint32_t kPast = 3000;
    const std::string url = "c:\\s\\long.htm";
    std::vector<Anchor> anchors = {{10, "twice"}};
    // Together with the anchor above, this fills the table exactly, so everything in pastTheTable
    // lies beyond it.
    for (std::uint32_t i = 1; i < kMaxLoadedAnchors; ++i) anchors.push_back({100 + i, "a" + std::to_string(i)});
    // `twice` repeats a name from the table, `late` and `LATE` are one name to a lookup, and the
    // colliding pair stands with another anchor between. In each case the first match in page
    // order has to win.
    const std::vector<Anchor> pastTheTable = {
        {20000, "twice"}, {20001, second}, {20002, "late"}, {20003, first}, {20004, "LATE"}};
    anchors.insert(anchors.end(), pastTheTable.begin(), pastTheTable.end());
    for (std::uint32_t i = 0; i < kPast; ++i) anchors.push_back({30000 + i, "b" + std::to_string(i)});

    // The table's own `twice` at 10 beats the one at 20000, and `Late` stops at 20002. `a3999`
    // stands at 100 + 3999 = 4099. `missing` falls back to the page's text start, which is 5.
    const std::vector<std::pair<std::string, std::uint32_t>> named = {
        {"twice", 10}, {first, 20003}, {second, 20001}, {"Late", 20002}, {"a3999", 4099}, {"missing", 5}};
    std::vector<Link> links;
    std::vector<std::uint32_t> expected;
    for (const auto& [fragment, target] : named) {
        links.push_back({1, url, fragment});
        expected.push_back(target);
    }
    // Asked for in reverse, so that one pass forward over the anchors cannot serve the links one
    // by one: the first wants b2999 at 32999 and the last b0 at 30000. The capital B also makes
    // each lookup ignore case.
    for (std::uint32_t i = 0; i < kPast; ++i) {
        links.push_back({1, url, "B" + std::to_string(kPast - 1 - i)});
        expected.push_back(30000 + kPast - 1 - i);
    }

    WorkList w;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    const std::int32_t page = w.Add(url, 1);
    // The same links are stored twice. Those of the index wait for ResolveLinks, while those of
    // the page itself are resolved during its own Convert, so both ways must give the same
    // targets.
    w.Convert(source, 0, {}, links);
    // Taken after the index is converted, so that only the page's own conversion and the final
    // resolving are measured.
    const int readsBefore = w.host.calls.read;
    w.Convert(page, 5, anchors, links);
    ASSERT_TRUE(ResolveLinks(w.store));
    const int reads = w.host.calls.read - readsBefore;

    const std::vector<LinkEntry> stored = w.Links();
    // Both pages hold the same 3006 links in the same order, so the index wraps round after the
    // first page's share.
    ASSERT_EQ(2 * links.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(expected[i % links.size()], stored[i].target) << i;
        EXPECT_EQ(kLinkResolved, stored[i].flags & kLinkResolved) << i;
    }
    // A few reads a link; reading the anchors past the table for each link
    // took millions.
    EXPECT_LT(reads, 10 * static_cast<int>(stored.size()));
}

TEST(LinkResolution, FramesetsLeadToTheirFirstFrameAndReaderPagesStayOpen) {
    WorkList w;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    const std::int32_t frameset = w.Add("c:\\s\\frames.htm", 1);
    const std::int32_t frame = w.Add("c:\\s\\left.htm", 1);
    w.Convert(source, 0, {}, {{1, "c:\\s\\frames.htm", "x"}, {2, "leafton:search", ""}});
    // Set before the frameset is finished, so finishing an entry must keep the redirect. If it
    // were lost, the first link would end at the frameset's own start, 0, instead of 500.
    ASSERT_TRUE(SetFrameRedirect(w.store, frameset, frame));
    w.Convert(frameset, 0, {}, {});
    w.Convert(frame, 500, {}, {});
    std::int32_t found = -1;
    ASSERT_TRUE(FindDocumentEntry(w.store, w.list, "C:\\S\\LEFT.HTM", found));
    EXPECT_EQ(frame, found);
    // A URL that is not in the list is an answer, not a failure: the call returns true and the
    // position is -1.
    ASSERT_TRUE(FindDocumentEntry(w.store, w.list, "c:\\s\\right.htm", found));
    EXPECT_EQ(-1, found);
    ASSERT_TRUE(ResolveLinks(w.store));
    const std::vector<LinkEntry> links = w.Links();
    // The frame has no anchor named `x`, so the link goes to where the frame's text starts.
    EXPECT_EQ(500u, links[0].target);
    // A link to a reader page has no place in the text to lead to, so ResolveLinks leaves it open.
    EXPECT_EQ(0, links[1].flags);
}

TEST(LinkResolution, AFullIndexAddsNoFurtherDocuments) {
    WorkList w;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    // Counts from 1 because the index page already takes one of the places.
    for (std::uint32_t i = 1; i < kMaxIndexedDocuments; ++i) w.Add("c:\\s\\p" + std::to_string(i) + ".htm", 1);
    ASSERT_EQ(kMaxIndexedDocuments, w.list.entryCount);
    // Conversion must go on when the list is full. The new document is turned away without an
    // error, while the link to a document already in the list is chained as usual.
    w.Convert(source, 0, {}, {{1, "c:\\s\\new.htm", ""}, {2, "c:\\s\\p7999.htm", ""}, {3, "c:\\s\\new.htm", ""}});
    EXPECT_EQ(kMaxIndexedDocuments, w.list.entryCount);
    std::int32_t found = -1;
    ASSERT_TRUE(FindDocumentEntry(w.store, w.list, "c:\\s\\p7999.htm", found));
    DocumentEntry target;
    ASSERT_TRUE(ReadDocumentEntry(w.host.table(), w.store.documents, found, target));
    EXPECT_EQ(1u, target.linkCount);
    const std::vector<LinkEntry> links = w.Links();
    // Not chained to the third link although both name the same URL, since there is no entry for
    // them to hang on.
    EXPECT_EQ(-1, links[0].next);
    EXPECT_EQ(0, links[0].flags);
}

// The index keeps the URLs it confirms matches with up to a bound; past it
// a document is still found, its URL read from the stream, with or without
// regard to case, and a URL of the same length that names none finds none.
TEST(LinkResolution, DocumentsPastTheUrlsKeptInMemoryAreFoundFromTheStream) {
    WorkList w;
    // It works through the host's table, so it is declared after the work list and is destroyed
    // before the host.
    DocumentUrlIndex index(w.host.table());
    w.list.index = &index;
    std::vector<std::pair<std::string, std::int32_t>> added;
    for (int i = 0; i < 700; ++i) {
        // Each URL has 5 + 1900 + 4 + 4 = 1913 characters, so the 700 of them come to about 1.3
        // million bytes. They differ only in the four digits near the end.
        const std::string url = "c:\\s\\" + std::string(1900, 'x') + std::to_string(1000 + i) + ".htm";
        added.emplace_back(url, w.Add(url));
    }
    // The first, a middle and the last document, so that both URLs added early and URLs added
    // after the bound was reached are looked up.
    for (std::size_t i : {std::size_t{0}, std::size_t{300}, std::size_t{699}}) {
        std::string upper = added[i].first;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& url : {added[i].first, upper}) {
            std::int32_t found = -1;
            ASSERT_TRUE(FindDocumentEntry(w.store, w.list, url.c_str(), found));
            EXPECT_EQ(added[i].second, found) << i;
        }
    }
    std::int32_t found = 0;
    // As long as the others and alike up to the digits, but those run only from 1000 to 1699.
    const std::string none = "c:\\s\\" + std::string(1900, 'x') + "9999.htm";
    ASSERT_TRUE(FindDocumentEntry(w.store, w.list, none.c_str(), found));
    EXPECT_EQ(-1, found);
}

TEST(LinkResolution, UnconvertedDocumentsAreVisitedInOrder) {
    WorkList w;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    const std::int32_t missing = w.Add("c:\\s\\missing.htm", 1);
    w.Add("leafton:home", 1);
    const std::int32_t mail = w.Add("mailto:a@b", 1);
    // The index gets a text start and so drops out of the walk. The reader page is left out as
    // well, because its text start marks it as one, while the mail address is visited like a
    // missing file.
    w.Convert(source, 0, {}, {});
    std::vector<std::int32_t> visited;
    DocumentEntry entry;
    for (std::int32_t current = -1; NextUnconvertedDocument(w.store, current, entry) && current != -1;) {
        visited.push_back(current);
        // Changing the entry during the walk must not disturb it, since the walk goes on from the
        // current position. With a text start set, the document no longer counts as unconverted,
        // which the second walk from -1 confirms.
        ASSERT_TRUE(SetDocumentTextStart(w.store, current, 77));
    }
    EXPECT_EQ((std::vector<std::int32_t>{missing, mail}), visited);
    std::int32_t current = -1;
    ASSERT_TRUE(NextUnconvertedDocument(w.store, current, entry));
    EXPECT_EQ(-1, current);
}

TEST(LinkResolution, FailedStreamCallsAreReported) {
    for (int kind = 0; kind < 4; ++kind) {
        bool succeeded = false;
        // Each round lets one later call fail, until n passes the last call the whole sequence
        // makes. Everything is built anew, because a failed round leaves its streams half changed.
        for (int n = 1; n < 400 && !succeeded; ++n) {
            WorkList w;
            const std::int32_t source = w.Add("c:\\s\\index.htm");
            const std::int32_t other = w.Add("c:\\s\\other.htm", 1);
            // The redirect makes resolving the first link take the extra step from one document to
            // another, so the calls made there are among those that fail.
            ASSERT_TRUE(SetFrameRedirect(w.store, other, source));
            const std::int32_t firstLink = SeekToEnd(w.host.table(), w.store.links);
            ASSERT_TRUE(AddLinkEntry(w.store, 0, 1, 5, 0, "c:\\s\\other.htm", "x"));
            ASSERT_TRUE(AddLinkEntry(w.store, 0, 6, 9, 0, "c:\\s\\new.htm", nullptr));
            // Together the three links reach every stage: one to a known document, one to a
            // document still to be added, and one into the page itself.
            ASSERT_TRUE(AddLinkEntry(w.store, 0, 6, 9, 0, "c:\\s\\index.htm", "y"));
            test::CallCounts& calls = w.host.calls;
            test::Faults& faults = w.host.faults;
            int& count = kind == 0 ? calls.read : kind == 1 ? calls.write : kind == 2 ? calls.seek : calls.allocate;
            int& failAt = kind == 0 ? faults.read : kind == 1 ? faults.write : kind == 2 ? faults.seek : faults.allocate;
            // Counted from here, so that setting up the streams is never what fails.
            failAt = count + n;
            DocumentEntry finished;
            // The order is that of a conversion, and the first stage that fails ends the chain.
            // The entry that finishing fills in is needed by the next stage. With no anchors,
            // their position is given as -1.
            succeeded = FinishDocumentEntry(w.store, source, 0, -1, 0, finished) &&
                        ResolveLocalLinks(w.store, source, finished, firstLink, 3) &&
                        QueueLinkedDocuments(w.store, w.list, 0, firstLink, 3) && ResolveLinks(w.store);
            // Success is right only if the failing call was never reached, so a failure that is
            // swallowed shows up here as well as one reported without cause.
            EXPECT_EQ(count < failAt, succeeded) << "kind " << kind << " call " << n;
            EXPECT_EQ(0, w.host.liveBlocks);
        }
        EXPECT_TRUE(succeeded) << kind;
    }
}

// A page's links into itself are resolved in place block after block of
// the link stream, whatever block boundary an entry or its strings cross.
TEST(LinkResolution, LocalLinksOverManyBlocksAreAllResolved) {
    WorkList w;
    // The long name makes each entry with its strings 143 bytes or more, so the 300 links take
    // over 42000 bytes. As 4096 is not a multiple of such a length, entries meet the block
    // boundaries at ever different places.
    const std::string page = "c:\\s\\" + std::string(100, 'p') + ".htm";
    const std::int32_t source = w.Add(page);
    std::vector<Anchor> anchors;
    std::vector<Link> links;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // Multiplying by 7 visits all 300 anchors in a mixed order, as 7 and 300 share no factor.
        // Link 43 asks for a1, since 301 % 300 is 1, and must get 1001.
        anchors.push_back({1000 + i, "a" + std::to_string(i)});
        // Every third link leads elsewhere and stays open.
        links.push_back({i, i % 3 == 2 ? "c:\\s\\other.htm" : page, "a" + std::to_string((i * 7) % 300)});
    }
    w.Convert(source, 0, anchors, links);
    const std::vector<LinkEntry> entries = w.Links();
    ASSERT_EQ(links.size(), entries.size());
    ASSERT_GT(NextLinkAt(0, entries[0]) * 300, 3 * 4096);
    for (std::uint32_t i = 0; i < 300; ++i) {
        // The links between the local ones must come through unchanged when the blocks around them
        // are written back.
        EXPECT_EQ(i % 3 == 2 ? 0 : kLinkResolved, entries[i].flags) << i;
        if (i % 3 != 2) EXPECT_EQ(1000 + (i * 7) % 300, entries[i].target) << i;
    }
}

// Links are resolved alike whether their stream is small enough to be
// worked on in memory or not.
TEST(LinkResolution, LinksOfALargeStreamAreResolvedThroughTheHost) {
    // Each entry is a little over 2030 bytes with its strings, so 20 links make some 40 thousand
    // bytes and 2200 about 4.5 million, which is past the 4 MB tested for below.
    for (const std::size_t links : {std::size_t{20}, std::size_t{2200}}) {
        WorkList w;
        const std::string target = "c:\\s\\" + std::string(1990, 't') + ".htm";
        const std::int32_t source = w.Add("c:\\s\\index.htm");
        std::vector<Link> list;
        // Odd links ask for `b`, which must match the anchor `B` at 520. Even ones ask for a name
        // the page lacks and so get its start, 500.
        for (std::uint32_t i = 0; i < links; ++i) list.push_back({i, target, i % 2 ? "b" : "missing"});
        w.Convert(source, 0, {}, list);
        const std::int32_t page = w.Documents()[1].at;
        w.Convert(page, 500, {{510, "a"}, {520, "B"}}, {});
        ASSERT_TRUE(ResolveLinks(w.store));
        const std::vector<LinkEntry> entries = w.Links();
        ASSERT_EQ(links, entries.size());
        // Makes sure the two rounds really lie on either side of the size; otherwise both might
        // take the same way.
        EXPECT_EQ(links > 2000, SeekToEnd(w.host.table(), w.store.links) > 4 * 1024 * 1024);
        for (std::uint32_t i = 0; i < links; ++i) {
            EXPECT_EQ(kLinkResolved, entries[i].flags) << i;
            EXPECT_EQ(i % 2 ? 520u : 500u, entries[i].target) << i;
        }
    }
}

std::vector<std::uint8_t> StreamBytes(const HostIoTable& host, HostFile* stream) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(SeekToEnd(host, stream)));
    EXPECT_TRUE(ReadAt(host, stream, 0, bytes.data(), bytes.size()));
    return bytes;
}

// Links and anchors that wait in buffers reach their streams before
// anything reads them, exactly where they would have stood; until then the
// stream is not written, and a write that fails when they are flushed is
// reported.
TEST(LinkResolution, WaitingEntriesLandBeforeAnyReaderAsIfWrittenAtOnce) {
    // Runs one and the same conversion with or without buffers and returns the raw bytes of both
    // streams. Comparing bytes catches entries that landed in another order or place, even where
    // all links would still resolve.
    auto streams = [](bool buffered) {
        WorkList w;
        // Both buffers use the host of the work list, so they are declared after it and destroyed
        // first.
        LinkAppendBuffer pending(w.host.table(), w.store.links);
        LinkAppendBuffer anchors(w.host.table(), w.store.documents);
        if (buffered) {
            w.store.pendingLinks = &pending;
            w.store.pendingAnchors = &anchors;
        }
        const std::int32_t source = w.Add("c:\\s\\index.htm");
        w.Convert(source, 0, {{40, "top"}}, {{1, "c:\\s\\b.htm", ""}, {4, "c:\\s\\index.htm", "TOP"}});
        // The second page links back to the first, to itself and to a new document. Its entries
        // therefore have to be in the streams for resolving within the page, for adding a document
        // and for the final resolving.
        w.Convert(w.Documents()[1].at, 100, {{120, "x"}},
                  {{101, "c:\\s\\index.htm", "top"}, {102, "c:\\s\\b.htm", "x"}, {103, "c:\\s\\c.htm", ""}});
        EXPECT_TRUE(ResolveLinks(w.store));
        return std::make_pair(StreamBytes(w.host.table(), w.store.links), StreamBytes(w.host.table(), w.store.documents));
    };
    EXPECT_EQ(streams(false), streams(true));

    WorkList w;
    LinkAppendBuffer pending(w.host.table(), w.store.links);
    w.store.pendingLinks = &pending;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    const int writes = w.host.calls.write;
    ASSERT_TRUE(AddLinkEntry(w.store, 0, 1, 5, 0, "c:\\s\\a.htm", "x"));
    ASSERT_TRUE(AddLinkEntry(w.store, 0, 6, 9, 0, "c:\\s\\index.htm", nullptr));
    EXPECT_EQ(writes, w.host.calls.write);
    // Waiting links do not count towards the end of the stream. Code that takes this end as the
    // position of the next link has to reckon with the buffer as well.
    EXPECT_EQ(0, SeekToEnd(w.host.table(), w.store.links));
    DocumentEntry document;
    ASSERT_TRUE(ReadDocumentEntry(w.host.table(), w.store.documents, source, document));
    // Adding the links wrote nothing, so the next write is the flush that ResolveLocalLinks needs
    // before it can read them. Its failure must come out as the result of that call, since the two
    // adds have already reported success.
    w.host.faults.write = w.host.calls.write + 1;
    EXPECT_FALSE(ResolveLocalLinks(w.store, source, document, 0, 2));
}

// An anchor is moved whether it still waits or was written already.
TEST(LinkResolution, AnchorsAreMovedWaitingOrWritten) {
    WorkList w;
    LinkAppendBuffer anchors(w.host.table(), w.store.documents);
    w.store.pendingAnchors = &anchors;
    const std::int32_t source = w.Add("c:\\s\\index.htm");
    std::int32_t first = 0, second = 0;
    // One anchor is added before the page is finished and the other after it, which gives Patch
    // one that is already in the stream and one that still waits.
    ASSERT_TRUE(AddAnchorEntry(w.store, 10, "a", first));
    DocumentEntry finished;
    ASSERT_TRUE(FinishDocumentEntry(w.store, source, 1, first, 0, finished));
    ASSERT_TRUE(AddAnchorEntry(w.store, 20, "b", second));
    std::uint8_t field[4];
    palmdb::SetU32LE(field, 21);
    // The text offset is the first field of an anchor entry, so the anchor's own position is also
    // where the four new bytes go.
    ASSERT_TRUE(anchors.Patch(second, field, sizeof field));
    palmdb::SetU32LE(field, 11);
    ASSERT_TRUE(anchors.Patch(first, field, sizeof field));
    // The entries are read straight from the stream below, which does not look into the buffer, so
    // the waiting anchor has to be written first.
    ASSERT_TRUE(FlushPendingEntries(w.store));
    AnchorEntry anchor;
    ASSERT_TRUE(ReadAnchorEntry(w.host.table(), w.store.documents, first, anchor));
    EXPECT_EQ(11u, anchor.textOffset);
    ASSERT_TRUE(ReadAnchorEntry(w.host.table(), w.store.documents, second, anchor));
    EXPECT_EQ(21u, anchor.textOffset);
}

}  // namespace
}  // namespace ebook
