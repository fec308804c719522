// A page of thousands of FRAME tags: finding each frame among the documents
// already listed must not cost more the longer the list grows.
#include <gtest/gtest.h>

#include <string>

#include "ConvertDocument.h"
#include "TestHost.h"

namespace ebook::test {
namespace {

struct FramesCost {
    int result;
    long hostCalls;
    Bytes book;
};

// `frames` FRAME tags naming `distinct` pages in turn; every other page exists.
FramesCost ConvertFrames(int frames, int distinct) {
    TestHost host;
    std::string page = "<HTML><FRAMESET>";
    for (int i = 0; i < frames; ++i) page += "<FRAME SRC=f" + std::to_string(i % distinct) + ".htm>";
    page += "</FRAMESET></HTML>";
    host.PutFile("M:\\site\\page.htm", Bytes(page.begin(), page.end()));
    for (int i = 0; i < distinct; i += 2) {
        const std::string text = "<P>frame " + std::to_string(i);
        host.PutFile("M:\\site\\f" + std::to_string(i) + ".htm", Bytes(text.begin(), text.end()));
    }
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = "M:\\site\\page.htm";
    request.destinationPath = "mem:out";
    const int result = ConvertDocument(request, host.Environment());
    return {result, static_cast<long>(host.calls.read) + host.calls.write + host.calls.seek, host.File("mem:out")};
}

TEST(ManyFrames, HostCallsGrowInProportionToTheFrames) {
    const struct {
        const char* name;
        int repeats;  // each page named this many times
    } cases[] = {{"every frame a new page", 1}, {"every page named twice", 2}};
    for (const auto& c : cases) {
        const FramesCost small = ConvertFrames(1000, 1000 / c.repeats);
        const FramesCost large = ConvertFrames(4000, 4000 / c.repeats);
        ASSERT_EQ(small.result, kEngineSuccess) << c.name;
        ASSERT_EQ(large.result, kEngineSuccess) << c.name;
        EXPECT_GT(large.book.size(), small.book.size()) << c.name;
        // Four times the frames: about four times the calls, not sixteen.
        EXPECT_LT(large.hostCalls, 5 * small.hostCalls) << c.name;
    }
}

}  // namespace
}  // namespace ebook::test
