// Pages of thousands of FRAME tags, or of anchors and links into themselves:
// finding each frame among the documents already listed, or each link's
// anchor, must not cost more the longer the page grows.
#include <gtest/gtest.h>

#include <string>

#include "ConvertDocument.h"
#include "TestHost.h"

namespace ebook::test {
namespace {

struct PageCost {
    int result;
    long hostCalls;
    Bytes book;
};

PageCost ConvertPage(TestHost& host, const std::string& page, int maxLinkDepth) {
    host.PutFile("M:\\site\\page.htm", Bytes(page.begin(), page.end()));
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "M:\\site\\page.htm";
    request.destinationPath = "mem:out";
    request.options.maxLinkDepth = maxLinkDepth;
    const int result = ConvertDocument(request, host.Environment());
    return {result, static_cast<long>(host.calls.read) + host.calls.write + host.calls.seek, host.File("mem:out")};
}

// `frames` FRAME tags naming `distinct` pages in turn; every other page exists.
PageCost ConvertFrames(int frames, int distinct) {
    TestHost host;
    std::string page = "<HTML><FRAMESET>";
    for (int i = 0; i < frames; ++i) page += "<FRAME SRC=f" + std::to_string(i % distinct) + ".htm>";
    page += "</FRAMESET></HTML>";
    for (int i = 0; i < distinct; i += 2) {
        const std::string text = "<P>frame " + std::to_string(i);
        host.PutFile("M:\\site\\f" + std::to_string(i) + ".htm", Bytes(text.begin(), text.end()));
    }
    return ConvertPage(host, page, OptionBlock{}.maxLinkDepth);
}

// `anchors` anchors, each followed by a link to an anchor further back.
PageCost ConvertAnchors(int anchors) {
    TestHost host;
    std::string page;
    for (int i = 0; i < anchors; ++i)
        page += "<P><A NAME=n" + std::to_string(i) + ">" + std::to_string(i) + "</A> <A HREF=#N" +
                std::to_string(i / 2) + ">back</A>";
    return ConvertPage(host, page, -1);
}

TEST(ManyFrames, HostCallsGrowInProportionToTheFrames) {
    const struct {
        const char* name;
        int repeats;  // each page named this many times
    } cases[] = {{"every frame a new page", 1}, {"every page named twice", 2}};
    for (const auto& c : cases) {
        const PageCost small = ConvertFrames(1000, 1000 / c.repeats);
        const PageCost large = ConvertFrames(4000, 4000 / c.repeats);
        ASSERT_EQ(small.result, kEngineSuccess) << c.name;
        ASSERT_EQ(large.result, kEngineSuccess) << c.name;
        EXPECT_GT(large.book.size(), small.book.size()) << c.name;
        // Four times the frames: about four times the calls, not sixteen.
        EXPECT_LT(large.hostCalls, 5 * small.hostCalls) << c.name;
    }
}

TEST(ManyAnchors, HostCallsGrowInProportionToTheAnchorsAndLinks) {
    const PageCost small = ConvertAnchors(5000);
    const PageCost large = ConvertAnchors(20000);
    ASSERT_EQ(small.result, kEngineSuccess);
    ASSERT_EQ(large.result, kEngineSuccess);
    EXPECT_GT(large.book.size(), small.book.size());
    EXPECT_LT(large.hostCalls, 5 * small.hostCalls);
}

}  // namespace
}  // namespace ebook::test
