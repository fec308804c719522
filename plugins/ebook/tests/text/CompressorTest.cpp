// The text compressor: record counts, record kinds, the matcher's and tree
// writer's fixed choices, and every coded block inflated by zlib.
#include <gtest/gtest.h>

#include <tuple>

#include "CodeLengthRuns.h"
#include "HostCalls.h"
#include "HuffmanTree.h"
#include "LeaftonReader.h"
#include "Matcher.h"
#include "TextCompressor.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

// The output is the whole destination file, record 0 included, and the records are that same
// output cut up behind its header.
struct Compressed {
    int result = -1;
    Bytes output;
    std::vector<TextRecord> records;  // after record 0
};

// Runs the compressor on streams of the given host, so a caller can set faults beforehand and
// inspect reports and leaks afterwards. The text stream is not rewound after the write;
// CompressText gets it as it stands.
Compressed Compress(TestHost& host, const std::string& text) {
    const HostIoTable& t = host.table();
    ScopedFile textStream(t, t.temporaryFile(t.userData));
    ScopedFile tokens(t, t.temporaryFile(t.userData));
    ScopedFile destination(t, t.open(t.userData, "mem:out", kOpenCreate));
    EXPECT_TRUE(WriteAll(t, textStream.get(), text.data(), text.size()));
    Compressed c;
    c.result = CompressText(t, textStream.get(), tokens.get(), destination.get(), kTextBlockSize, kBlocksPerGroup);
    // Closed here and not at the end of the scope, so the bytes are read back from a finished
    // file.
    destination.Close();
    c.output = host.File("mem:out");
    c.records = SplitTextRecords(c.output, kDocumentHeaderSize);
    return c;
}

// For runs without faults. Each one also checks that all blocks taken from the host were given
// back.
Compressed Compress(const std::string& text) {
    TestHost host;
    Compressed c = Compress(host, text);
    EXPECT_EQ(host.liveBlocks, 0);
    return c;
}

// Bytes that no earlier block of their group predicts well: a group of
// blocks over 64 letters followed by a block over the other 192 values.
std::string PoorlyPredictedText(std::size_t lastBlock) {
    std::string text;
    // A fixed seed makes the same text on every run, which the exact word counts in the tests
    // below depend on.
    std::uint32_t state = 7;
    // Takes the upper half of the state, since the low bits of such a generator repeat after short
    // cycles.
    auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
    for (std::size_t i = 0; i < 7 * kTextBlockSize; ++i) text += static_cast<char>(next() % 64);
    // The group shares one tree. Seven blocks use only values 0 to 63, so those get the short
    // codes, and the 192 values here, each rare in the group, get codes longer than 8 bits. Coded,
    // a full block of them is larger than its plain bytes.
    for (std::size_t i = 0; i < lastBlock; ++i) text += static_cast<char>(64 + next() % 192);
    return text;
}

// The count is one for record 0 plus the blocks plus one tree per started group of 8. So 4097
// bytes give 1 + 2 + 1 = 4, and one byte more than 8 blocks gives 1 + 9 + 2 = 12. With 58254
// blocks the sum is 1 + 58254 + 7282 = 65537, too much for the 16-bit count in record 0, and the
// result is 0.
TEST(CountTextRecords, CountsBlocksAndGroupsUpToTheLimit) {
    const struct {
        std::uint32_t length;
        std::uint32_t records;
    } cases[] = {{1, 3},          {4096, 3},           {4097, 4},           {4096 * 8, 10},
                 {4096 * 8 + 1, 12}, {4096 * 16, 19}, {4096u * 58248, 65530}, {4096u * 58254, 0}};
    for (const auto& c : cases) EXPECT_EQ(CountTextRecords(c.length, 4096, 8), c.records) << c.length;
}

TEST(CompressText, WritesRecordZeroAndOneRecordPerBlockAndGroup) {
    const struct {
        std::size_t length;
        std::size_t records;
    } cases[] = {{1, 3}, {4096, 3}, {4096 * 8, 10}, {4096 * 8 + 1, 12}, {4096 * 17 + 5, 22}};
    for (const auto& c : cases) {
        std::string text = SampleProse(c.length);
        Compressed out = Compress(text);
        ASSERT_EQ(out.result, kCompressDone);
        const std::uint8_t* zero = out.output.data();
        EXPECT_EQ(palmdb::GetU16BE(zero), 64);
        EXPECT_EQ(palmdb::GetU16BE(zero + 2), 1);
        EXPECT_EQ(palmdb::GetU32BE(zero + 4), 0x01000100u);
        EXPECT_EQ(palmdb::GetU32BE(zero + 8), palmdb::FourCC("ToGo"));
        // The length of the text before compression, followed by the blocks per group and the
        // number of records with record 0 counted in.
        EXPECT_EQ(palmdb::GetU32BE(zero + 12), c.length);
        EXPECT_EQ(palmdb::GetU16BE(zero + 16), 8);
        EXPECT_EQ(palmdb::GetU16BE(zero + 18), c.records);
        EXPECT_EQ(Bytes(zero + 20, zero + 64), Bytes(44, 0));
        // The split starts behind record 0, so it finds one record fewer than the header states.
        ASSERT_EQ(out.records.size() + 1, c.records) << c.length;
        // Each group is its tree followed by up to 8 blocks, which puts trees at 0, 9 and 18.
        for (std::size_t i = 0; i < out.records.size(); ++i)
            EXPECT_EQ(out.records[i].kind, i % 9 == 0 ? kTreeRecord : kCodedBlock) << i;
        EXPECT_EQ(DecodeText(out.records), text);
    }
}

// A stored block is padded with zeros to a whole 4-byte word, and the kind tells the reader how
// many to drop. 4096 bytes need none and get kind 4; 4093 need three and get kind 7. Without that,
// the decoded text would gain trailing zeros.
TEST(CompressText, StoresBlocksThatDoNotFitWithPadKinds) {
    const struct {
        std::size_t lastBlock;
        std::uint8_t kind;
        std::size_t words;
    } cases[] = {{4096, 4, 1024}, {4095, 5, 1024}, {4094, 6, 1024}, {4093, 7, 1024}};
    // The stored block lies in the first group, or in the second after a
    // group of prose.
    for (std::size_t leadingGroups : {0u, 1u}) {
        for (const auto& c : cases) {
            std::string text = SampleProse(leadingGroups * 8 * kTextBlockSize);
            // Forces the prose to exactly whole groups, so the poorly predicted text starts a
            // group of its own and shares no tree with the prose.
            text.resize(leadingGroups * 8 * kTextBlockSize);
            text += PoorlyPredictedText(c.lastBlock);
            Compressed out = Compress(text);
            ASSERT_EQ(out.result, kCompressDone);
            // Nine records per group: one tree, seven blocks of the 64 letters and the last block.
            ASSERT_EQ(out.records.size(), 9u * (1 + leadingGroups));
            const TextRecord& last = out.records.back();
            EXPECT_EQ(last.kind, c.kind) << c.lastBlock << " after " << leadingGroups;
            EXPECT_EQ(last.payload.size(), 4 * c.words);
            EXPECT_EQ(Bytes(last.payload.begin() + static_cast<std::ptrdiff_t>(c.lastBlock), last.payload.end()),
                      Bytes(4 * c.words - c.lastBlock, 0));
            EXPECT_EQ(DecodeText(out.records), text);
        }
    }
}

// The last block of these texts codes into exactly 1024 words, and past
// them with one byte more.
TEST(CompressText, KeepsACodedBlockThatFillsTheRecordExactly) {
    // Size alone does not decide. 2916 bytes would take only 729 words stored, yet the coded form
    // is kept because its 1024 words still fit. At 2917 it no longer fits, and the block is stored
    // with 3 pad bytes: 2920 bytes, or 730 words.
    const struct {
        std::size_t lastBlock;
        std::uint8_t kind;
        std::size_t words;
    } cases[] = {{2916, kCodedBlock, 1024}, {2917, kStoredBlock + 3, 730}};
    for (const auto& c : cases) {
        const std::string text = PoorlyPredictedText(c.lastBlock);
        Compressed out = Compress(text);
        ASSERT_EQ(out.result, kCompressDone);
        EXPECT_EQ(out.records.back().kind, c.kind) << c.lastBlock;
        EXPECT_EQ(out.records.back().payload.size(), 4 * c.words) << c.lastBlock;
        EXPECT_EQ(DecodeText(out.records), text) << c.lastBlock;
    }
}

// Even without any match the tree declares two distance codes, so the distance code is complete.
// The two literal/length codes are "A" and the end of block.
TEST(CompressText, OneByteGivesTwoDistanceCodesAndOneLiteral) {
    Compressed out = Compress("A");
    ASSERT_EQ(out.records.size(), 2u);
    const Bytes& tree = out.records[0].payload;
    // The bit stream is packed from the low end of 32-bit words that are stored big-endian. The
    // first five bits are already the literal/length count, with no deflate block header before
    // them.
    std::uint32_t first = palmdb::GetU32BE(tree.data());
    EXPECT_EQ(first & 31, 0u);         // literal/length symbols up to 256
    EXPECT_EQ((first >> 5) & 31, 1u);  // distance symbols 0 and 1
    std::string text;
    EXPECT_TRUE(InflateBlock(tree, out.records[1].payload, text));
    EXPECT_EQ(text, "A");
    // The two bits are padded to a full word, the unit of every payload.
    EXPECT_EQ(out.records[1].payload.size(), 4u);  // two 1-bit codes
}

TEST(CompressText, EveryBlockOfSeveralGroupsInflates) {
    // About 22 blocks in three groups. The run of 3000 equal bytes is longer than deflate's
    // longest match of 258, so it has to be split into several.
    std::string text = SampleProse(4096 * 20 + 123, 3) + std::string(3000, 'x') + SampleProse(5000, 9);
    Compressed out = Compress(text);
    ASSERT_EQ(out.result, kCompressDone);
    EXPECT_EQ(DecodeText(out.records), text);
}

// A cancel request counts even when it comes with the last block. The group's tree and blocks are
// written only once the group is complete, so the output ends after record 0.
TEST(CompressText, CancelAfterTheLastBlockKeepsTheRecordsWritten) {
    TestHost host;
    host.faults.cancelStage = kStagePercent;
    host.faults.cancelAt = 3;  // after the third and last block
    // 8202 bytes make three blocks in one group, five records with record 0 and the tree.
    std::string text = SampleProse(4096 * 2 + 10);
    Compressed out = Compress(host, text);
    EXPECT_EQ(out.result, kCompressCancelled);
    EXPECT_EQ(out.output.size(), kDocumentHeaderSize);  // the group was not finished
    EXPECT_EQ(host.liveBlocks, 0);

    // A second run without faults shows that there are exactly three percentage reports, so the
    // third one, where the first run cancelled, is the last.
    TestHost reports;
    Compress(reports, text);
    std::vector<int> percents;
    for (auto r : reports.reports) percents.push_back(r.percent);
    EXPECT_EQ(percents, (std::vector<int>{60, 80, 100}));  // R = 5: (0+1+2), (0+2+2), (0+3+2) of 5
}

TEST(CompressText, FailuresOfItsStreamsAndMemory) {
    std::string text = SampleProse(4096 * 9);
    struct Case {
        const char* name;
        Faults faults;
    };
    // Each field names which call of its kind fails. The faults are set before the helper runs, so
    // its own write of the text is counted too.
    Faults allocate, write, shortText;
    allocate.allocate = 1;
    write.write = 3;  // the first token write
    shortText.read = 2;
    const Case cases[] = {{"allocation", allocate}, {"token write", write}, {"text read", shortText}};
    for (const Case& c : cases) {
        // A new host for each case, so call counts and live blocks start from zero.
        TestHost host;
        host.faults = c.faults;
        EXPECT_EQ(Compress(host, text).result, kCompressFailed) << c.name;
        // The failure paths must give back whatever they had already taken.
        EXPECT_EQ(host.liveBlocks, 0) << c.name;
    }
}

// A distance of 0 marks a literal. In "aaaaaa" the match of 5 at distance 1 overlaps the bytes it
// produces, which deflate allows. "ab" stays two literals, because a match needs at least 3 bytes.
TEST(FindMatches, TakesTheLongestNearestMatchAndDefersForALongerOne) {
    const struct {
        const char* block;
        std::vector<std::pair<int, int>> tokens;  // (literal byte or length, distance)
    } cases[] = {
        {"aaaaaa", {{'a', 0}, {5, 1}}},
        {"abcabcabc", {{'a', 0}, {'b', 0}, {'c', 0}, {6, 3}}},
        {"ab", {{'a', 0}, {'b', 0}}},
        // At 'x' a 3-byte match "xab" exists, but "abcd" one byte on is longer.
        {"xab.abcd.xabcd", {{'x', 0}, {'a', 0}, {'b', 0}, {'.', 0}, {'a', 0}, {'b', 0}, {'c', 0}, {'d', 0},
                            {'.', 0}, {'x', 0}, {4, 6}}},
    };
    for (const auto& c : cases) {
        // Fresh tables for each row, so nothing found in one text can affect the next.
        auto tables = std::make_unique<MatchTables>();
        auto tokens = std::make_unique<BlockTokens>();
        std::string block = c.block;
        FindMatches(reinterpret_cast<const std::uint8_t*>(block.data()), static_cast<int>(block.size()), *tables,
                    *tokens);
        std::vector<std::pair<int, int>> got;
        // Matches are kept as length minus 3, which lets 3 to 258 fit in a byte. The distance has
        // to be looked at first to know how to read the value.
        for (std::uint32_t i = 0; i < tokens->count; ++i)
            got.emplace_back(tokens->distances[i] ? tokens->bytes[i] + 3 : tokens->bytes[i], tokens->distances[i]);
        EXPECT_EQ(got, c.tokens) << c.block;
    }
}

// "abcdefgh", copies of "abc.", then "!abcdefgh" (the '!' ends the copies'
// run): the first "abcdefgh" is the only long match, found only while the
// chain of "abc" is no longer than the limit; past it, the nearest "abc."
// gives 3 bytes and the longer "bcdefgh" one byte on is taken instead.
TEST(FindMatches, LooksNoFurtherBackThanTheChainLimit) {
    const struct {
        int copies;
        std::vector<std::pair<int, int>> last;  // the last tokens: (literal byte or length, distance)
    } cases[] = {
        {kChainLimit - 1, {{'!', 0}, {8, 9 + 4 * (kChainLimit - 1)}}},
        {kChainLimit, {{'a', 0}, {7, 9 + 4 * kChainLimit}}},
    };
    for (const auto& c : cases) {
        std::string block = "abcdefgh";
        for (int i = 0; i < c.copies; ++i) block += "abc.";
        block += "!abcdefgh";
        auto tables = std::make_unique<MatchTables>();
        auto tokens = std::make_unique<BlockTokens>();
        FindMatches(reinterpret_cast<const std::uint8_t*>(block.data()), static_cast<int>(block.size()), *tables,
                    *tokens);
        // The count is unsigned, so the loop below would start near the top of the range if there
        // were fewer than two tokens.
        ASSERT_GE(tokens->count, 2u);
        std::vector<std::pair<int, int>> last;
        for (std::uint32_t i = tokens->count - 2; i < tokens->count; ++i)
            last.emplace_back(tokens->distances[i] ? tokens->bytes[i] + 3 : tokens->bytes[i], tokens->distances[i]);
        EXPECT_EQ(last, c.last) << c.copies << " copies";
    }
}

// Items are symbol, extra value and number of extra bits. Ten zeros are code 17 with 3 + 7, and
// 138 are code 18 with 11 + 127; of 139, one is left over and written plainly. Code 16 repeats the
// length before it, so the first five is always written out: seven fives are one plain and 3 + 3
// repeated, while three leave only two, too few to repeat.
TEST(CodeLengthRuns, UsesRepeatAndZeroRunCodes) {
    using Item = std::tuple<int, int, int>;
    const struct {
        const char* name;
        std::vector<std::uint8_t> lengths;
        std::vector<Item> items;
    } cases[] = {
        {"two zeros", {0, 0}, {{0, 0, 0}, {0, 0, 0}}},
        {"three zeros", {0, 0, 0}, {{17, 0, 3}}},
        {"ten zeros", std::vector<std::uint8_t>(10, 0), {{17, 7, 3}}},
        {"eleven zeros", std::vector<std::uint8_t>(11, 0), {{18, 0, 7}}},
        {"138 zeros", std::vector<std::uint8_t>(138, 0), {{18, 127, 7}}},
        {"139 zeros", std::vector<std::uint8_t>(139, 0), {{18, 127, 7}, {0, 0, 0}}},
        {"141 zeros", std::vector<std::uint8_t>(141, 0), {{18, 127, 7}, {17, 0, 3}}},
        {"three fives", {5, 5, 5}, {{5, 0, 0}, {5, 0, 0}, {5, 0, 0}}},
        {"four fives", {5, 5, 5, 5}, {{5, 0, 0}, {16, 0, 2}}},
        {"seven fives", std::vector<std::uint8_t>(7, 5), {{5, 0, 0}, {16, 3, 2}}},
        {"eight fives", std::vector<std::uint8_t>(8, 5), {{5, 0, 0}, {16, 3, 2}, {5, 0, 0}}},
        {"mixed", {3, 0, 0, 0, 3}, {{3, 0, 0}, {17, 0, 3}, {3, 0, 0}}},
    };
    for (const auto& c : cases) {
        std::vector<Item> got;
        ForEachCodeLengthItem(c.lengths.data(), static_cast<int>(c.lengths.size()),
                              [&](int s, int e, int b) { got.emplace_back(s, e, b); });
        EXPECT_EQ(got, c.items) << c.name;
    }
}

// Fibonacci weights give the deepest tree: unlimited, 25 symbols would need codes of up to 24
// bits, so the limit of 15 must take effect.
TEST(BuildTree, LimitsLengthsAndKeepsTheCodeComplete) {
    std::uint32_t fibonacci[kLiteralLengthSymbols] = {};
    std::uint32_t a = 1, b = 1;
    for (int s = 0; s < 25; ++s) {
        fibonacci[s] = a;
        std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    HuffmanTree tree;
    BuildTree(fibonacci, kLiteralLengthSymbols, 15, tree);
    EXPECT_EQ(tree.maxSymbol, 24);
    double kraft = 0;
    for (int s = 0; s < 25; ++s) {
        EXPECT_GE(tree.length[s], 1);
        EXPECT_LE(tree.length[s], 15);
        // A code is complete when these shares add up to exactly 1: less leaves unused codes, more
        // means codes that collide. Powers of two this small add without rounding, so the sum is
        // exact.
        kraft += 1.0 / (1 << tree.length[s]);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
    // Shortening the long codes must not cost the heaviest symbol its 1-bit code.
    EXPECT_EQ(tree.length[24], 1);

    // Only symbol 3 is used, so symbol 0 is given a 1-bit code as well to make a pair. The tree is
    // the one filled above, so BuildTree must also replace the earlier lengths and highest symbol.
    const std::uint32_t onlyThree[kDistanceSymbols] = {0, 0, 0, 4};
    BuildTree(onlyThree, kDistanceSymbols, 15, tree);
    EXPECT_EQ(tree.maxSymbol, 3);
    EXPECT_EQ(tree.length[0], 1);
    EXPECT_EQ(tree.length[3], 1);
}

}  // namespace
}  // namespace ebook::test
