// Line-break and tab settings on plain text, whatever the chunk borders.
#include <gtest/gtest.h>

#include "HostCalls.h"
#include "PreprocessText.h"
#include "TestHost.h"

namespace ebook::test {
namespace {

// A negative setting leaves the feature off, as the cases below show: tabSpaces -1 keeps "a\tb" as
// it is, and singleBreakSpaces -1 keeps a lone break. Zero is a setting of its own for
// singleBreakSpaces, since the lone break then vanishes. Options not named here keep the initial
// values of TextOptions.
TextOptions Options(int removeCR, int convertCRtoLF, int singleBreakSpaces, int tabLineBreaks = -1,
                    int tabSpaces = -1, int removeLF = 0) {
    TextOptions o;
    o.removeCR = removeCR;
    o.removeLF = removeLF;
    o.convertCRtoLF = convertCRtoLF;
    o.singleBreakSpaces = singleBreakSpaces;
    o.tabLineBreaks = tabLineBreaks;
    o.tabSpaces = tabSpaces;
    return o;
}

// The input cut into chunks at the given borders.
std::string Preprocess(const TextOptions& options, const std::string& input, const std::vector<std::size_t>& borders,
                BookmarkTable* bookmarks = nullptr) {
    TestHost host;
    const HostIoTable& t = host.table();
    ScopedFile out(t, t.temporaryFile(t.userData));
    PreprocessState state;
    InitPreprocessState(state, t, out.get(), options, bookmarks);
    std::size_t start = 0;
    // Borders are ascending offsets from the start of the input, and its size is added as the last
    // one. For "x\r\ny" the border list {2} therefore feeds "x\r" and then "\ny", while an empty
    // list feeds the whole text in one call.
    std::vector<std::size_t> ends = borders;
    ends.push_back(input.size());
    for (std::size_t end : ends) {
        // One state serves all the chunks, so a break pending at the end of a chunk can be settled
        // by the next. This has to be EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(PreprocessText(state, reinterpret_cast<const std::uint8_t*>(input.data()) + start, end - start), 1);
        start = end;
    }
    // Must follow the last chunk: the end of the output, to which bookmarks beyond the text are
    // clamped, is not known earlier.
    FinishBookmarks(state);
    std::int32_t length = SeekToEnd(t, out.get());
    std::string text(static_cast<std::size_t>(length), '\0');
    EXPECT_TRUE(ReadAt(t, out.get(), 0, text.data(), text.size()));
    // The position counted by the state must agree with the real file length, as bookmarks are
    // expressed in output positions.
    EXPECT_EQ(static_cast<std::int32_t>(state.outputPosition), length);
    return text;
}

TEST(PreprocessText, AppliesTheSettingsAcrossEveryChunkBorder) {
    const struct {
        const char* name;
        TextOptions options;
        std::string input;
        std::string expected;
    } cases[] = {
        {"defaults drop CR", Options(1, 0, -1), "x\r\ny", "x\ny"},
        {"CR becomes LF", Options(0, 1, -1), "a\rb\r\nc", "a\nb\n\nc"},
        {"NUL dropped without break conversion", Options(1, 0, -1), std::string("a\0b", 3), "ab"},
        {"NUL kept with break conversion", Options(1, 0, 1), std::string("a\0b", 3), std::string("a\0b", 3)},
        {"LF removed", Options(0, 0, -1, -1, -1, 1), "a\nb\r", "ab\r"},
        {"single LF to a space, double kept", Options(1, 0, 1), "x\ny\n\nz", "x y\n\nz"},
        {"single LF vanishes with 0 spaces", Options(1, 0, 0), "x\ny\n\nz", "xy\n\nz"},
        {"CR LF pairs stay when doubled", Options(0, 0, 1), "x\r\n\r\ny", "x\r\n\r\ny"},
        {"single CR LF to a space", Options(0, 0, 1), "x\r\ny", "x y"},
        {"single CR to two spaces", Options(0, 0, 2), "x\ry", "x  y"},
        {"CR CR stays", Options(0, 0, 1), "a\r\rb", "a\r\rb"},
        {"LF CR stays", Options(0, 0, 1), "a\n\rb", "a\n\rb"},
        {"run of three breaks", Options(0, 0, 1), "a\n\n\nb\r\n\r\n\rc", "a\n\n\nb\r\n\r\n\rc"},
        {"CR to LF inside a run", Options(0, 1, 1), "a\r\r\rb", "a\n\n\nb"},
        {"single converted CR to a space", Options(0, 1, 1), "a\rb", "a b"},
        {"trailing single break is lost", Options(1, 0, 1), "abc\n", "abc"},
        {"trailing double break is kept", Options(1, 0, 1), "abc\n\n", "abc\n\n"},
        {"tab to eight spaces", Options(1, 0, -1, -1, 8), "a\tb", "a        b"},
        {"tab to two line feeds", Options(1, 0, -1, 2, -1), "a\tb", "a\n\nb"},
        {"tab after a single break", Options(1, 0, 1, -1, 2), "a\n\tb", "a   b"},
        {"tab kept", Options(1, 0, -1), "a\tb", "a\tb"},
        {"long runs between tabs and breaks", Options(1, 0, 1, -1, 2), "abcdefghijk\tlmnopqrstuvw\nxyz0123456789\r\n",
         "abcdefghijk  lmnopqrstuvw xyz0123456789"},
    };
    for (const auto& c : cases) {
        // The uncut run comes first, so a failure here points to the conversion itself and not to
        // the handling of borders.
        EXPECT_EQ(Preprocess(c.options, c.input, {}), c.expected) << c.name;
        // Borders 0 and size are left out because they would make an empty chunk. "x\r\ny" gives
        // the borders 1, 2 and 3, and border 2 parts the CR from its LF.
        for (std::size_t border = 1; border < c.input.size(); ++border)
            EXPECT_EQ(Preprocess(c.options, c.input, {border}), c.expected) << c.name << " split at " << border;
        // Chunks of one byte make a run such as "\n\n\n" span several calls, which a single border
        // cannot do.
        std::vector<std::size_t> everyByte;
        for (std::size_t border = 1; border < c.input.size(); ++border) everyByte.push_back(border);
        EXPECT_EQ(Preprocess(c.options, c.input, everyByte), c.expected) << c.name << " byte by byte";
    }
}

// In "line\r\nnext" the CR at 4 is dropped, so offset 6 moves to 5 and 8 to 7. In "ab\r\ncd" with
// three spaces the CR at 2 maps to the start of the spaces, while the LF at 3 and the "c" at 4
// both map to 5, just after them.
TEST(PreprocessText, MovesBookmarksToTheirOutputPositions) {
    const struct {
        const char* name;
        TextOptions options;
        std::string input;
        std::vector<std::uint32_t> offsets;  // sorted
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"removed CR before", Options(1, 0, -1), "line\r\nnext", {6, 8}, {5, 7}},
        {"on a removed byte", Options(1, 0, -1), "ab\r\ncd", {2}, {2}},
        {"held break becomes spaces", Options(0, 0, 3), "ab\r\ncd", {2, 3, 4}, {2, 5, 5}},
        {"tab widened before", Options(1, 0, -1, -1, 4), "\tab", {1, 2}, {4, 5}},
        {"two at one offset", Options(1, 0, -1), "a\rbc", {2, 2}, {1, 1}},
        {"beyond the text: clamped to its end", Options(1, 0, -1), "abc", {1, 3, 50}, {1, 3, 3}},
        {"beyond a held break that is not written", Options(1, 0, 1), "ab\n", {9}, {2}},
        {"inside long runs", Options(1, 0, -1), "abcdefghijklmnopq\r\nrstuvwxyz0123", {5, 13, 20, 21}, {5, 13, 19, 20}},
    };
    for (const auto& c : cases) {
        // Border 0 stands for the uncut run, since an empty first chunk would add nothing.
        for (std::size_t border = 0; border < c.input.size(); ++border) {
            // Each run needs a new table because the offsets are rewritten in place.
            auto table = std::make_unique<BookmarkTable>();
            table->count = static_cast<std::uint32_t>(c.offsets.size());
            // The second member numbers the bookmarks in input order; the results are read back by
            // the same index, so the entries must stay in their places.
            for (std::size_t i = 0; i < c.offsets.size(); ++i)
                table->entries[i] = {c.offsets[i], static_cast<std::uint32_t>(i)};
            // The returned text is ignored here, as the test above covers it.
            Preprocess(c.options, c.input, border ? std::vector<std::size_t>{border} : std::vector<std::size_t>{},
                table.get());
            std::vector<std::uint32_t> got;
            for (std::size_t i = 0; i < c.offsets.size(); ++i) got.push_back(table->entries[i].offset);
            EXPECT_EQ(got, c.expected) << c.name << " split at " << border;
        }
    }
}

TEST(PreprocessText, AFailedWriteIsReported) {
    TestHost host;
    const HostIoTable& t = host.table();
    ScopedFile out(t, t.temporaryFile(t.userData));
    PreprocessState state;
    InitPreprocessState(state, t, out.get(), Options(1, 0, -1), nullptr);
    // Set after the temporary file and the state exist, so that the fault meets the conversion and
    // not the preparation. The chunk is just three bytes, yet the same call has to return 0 and
    // may not leave the failure for a later step.
    host.faults.write = 1;
    EXPECT_EQ(PreprocessText(state, reinterpret_cast<const std::uint8_t*>("abc"), 3), 0);
}

}  // namespace
}  // namespace ebook::test
