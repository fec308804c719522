#include "MemoryStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "HostCalls.h"
#include "TestHost.h"

namespace ebook {
namespace {

constexpr std::size_t kBlock = MemoryStreams::kBlockSize;

// One step on a file: a seek, a read of `count` bytes or a write of
// `count` bytes of `fill`.
struct Step {
    enum Kind { kSeek, kRead, kWrite } kind;
    std::int32_t value;  // the distance of a seek, the count of a read or write
    int origin = kSeekStart;
    std::uint8_t fill = 0;
};

// What a step gave: its result, and the bytes of a read.
struct Outcome {
    std::int32_t result;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Outcome& other) const { return result == other.result && bytes == other.bytes; }
};

std::vector<Outcome> RunSteps(const HostIoTable& host, HostFile* file, const std::vector<Step>& steps) {
    std::vector<Outcome> outcomes;
    for (const Step& step : steps) {
        Outcome outcome{};
        if (step.kind == Step::kSeek) {
            outcome.result = host.seek(host.userData, file, step.value, step.origin);
        } else if (step.kind == Step::kRead) {
            outcome.bytes.assign(step.value > 0 ? static_cast<std::size_t>(step.value) : 0, 0xEE);
            outcome.result = host.read(host.userData, file, step.value, outcome.bytes.data());
            outcome.bytes.resize(outcome.result > 0 ? static_cast<std::size_t>(outcome.result) : 0);
        } else {
            std::vector<std::uint8_t> bytes(step.value > 0 ? static_cast<std::size_t>(step.value) : 0, step.fill);
            outcome.result = host.write(host.userData, file, step.value, bytes.data());
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// Writes across block borders, over earlier bytes, past a gap that reads
// as zeros, reads at and past the end, and seeks of every origin,
// including those that fail.
const std::vector<Step> kSteps = {
    {Step::kWrite, 100, kSeekStart, 1},
    {Step::kSeek, static_cast<std::int32_t>(kBlock) - 10},
    {Step::kWrite, 30, kSeekStart, 2},
    {Step::kSeek, 50},
    {Step::kWrite, 20, kSeekStart, 3},
    {Step::kSeek, 0, kSeekEnd},
    {Step::kSeek, 3 * static_cast<std::int32_t>(kBlock) + 7},
    {Step::kWrite, 5, kSeekStart, 4},
    {Step::kSeek, -40, kSeekEnd},
    {Step::kRead, 100},
    {Step::kRead, 10},
    {Step::kSeek, 0},
    {Step::kRead, 4 * static_cast<std::int32_t>(kBlock)},
    {Step::kSeek, -1},
    {Step::kSeek, 10, kSeekCurrent},
    {Step::kSeek, -5, kSeekCurrent},
    {Step::kRead, -1},
    {Step::kWrite, -1},
    {Step::kSeek, 60},
    {Step::kRead, static_cast<std::int32_t>(kBlock)},
};

// A stream answers every call as the host's own temporary file does, held
// in memory or, past its memory, in that file.
TEST(MemoryStreams, AStreamBehavesAsAFile) {
    test::TestHost host;
    const HostIoTable& plain = host.table();
    HostFile* file = plain.temporaryFile(plain.userData);
    const std::vector<Outcome> expected = RunSteps(plain, file, kSteps);
    plain.close(plain.userData, file);

    for (std::size_t memory : {8 * kBlock, 2 * kBlock, std::size_t{0}}) {
        MemoryStreams streams(host.table(), memory);
        const HostIoTable& table = streams.table();
        HostFile* stream = streams.Create();
        ASSERT_NE(stream, nullptr);
        const int writesBefore = host.calls.write;
        EXPECT_EQ(RunSteps(table, stream, kSteps), expected) << memory;
        if (memory == 8 * kBlock) EXPECT_EQ(host.calls.write, writesBefore) << "no byte reached the host";
        EXPECT_EQ(table.close(table.userData, stream), 1);
    }
    EXPECT_EQ(host.liveBlocks, 0);
    EXPECT_EQ(host.openHandles, 0);
}

// Past the memory given to all streams, or when the host gives no block, a
// stream's bytes go to its file and stay whole; the others keep theirs.
TEST(MemoryStreams, AStreamPastItsMemoryMovesToItsFile) {
    for (bool noBlock : {false, true}) {
        test::TestHost host;
        MemoryStreams streams(host.table(), 2 * kBlock);
        const HostIoTable& table = streams.table();
        HostFile* small = streams.Create();
        HostFile* large = streams.Create();
        const std::vector<std::uint8_t> first(kBlock / 2, 7), second(2 * kBlock, 9);
        ASSERT_TRUE(WriteAll(table, small, first.data(), first.size()));
        if (noBlock) host.faults.allocate = host.calls.allocate + 1;
        const int writesBefore = host.calls.write;
        ASSERT_TRUE(WriteAll(table, large, second.data(), second.size()));
        EXPECT_GT(host.calls.write, writesBefore);

        std::vector<std::uint8_t> read(second.size());
        ASSERT_TRUE(ReadAt(table, large, 0, read.data(), read.size()));
        EXPECT_EQ(read, second);
        read.resize(first.size());
        ASSERT_TRUE(ReadAt(table, small, 0, read.data(), read.size()));
        EXPECT_EQ(read, first);
        EXPECT_EQ(SeekToEnd(table, large), static_cast<std::int32_t>(second.size()));
        table.close(table.userData, small);
        table.close(table.userData, large);
        EXPECT_EQ(host.liveBlocks, 1) << "only the table of streams";
    }
}

// A host without a temporary file gives no stream; a file the table did not
// make is the host's, read through it.
TEST(MemoryStreams, OtherFilesAndFailuresAreTheHosts) {
    test::TestHost host;
    host.PutFile("mem:page.htm", test::Bytes{'a', 'b', 'c'});
    {
        MemoryStreams streams(host.table(), 8 * kBlock);
        const HostIoTable& table = streams.table();
        HostFile* page = table.open(table.userData, "mem:page.htm", kOpenRead);
        ASSERT_NE(page, nullptr);
        char bytes[3];
        ASSERT_TRUE(ReadExact(table, page, bytes, sizeof bytes));
        EXPECT_EQ(bytes[2], 'c');
        EXPECT_EQ(table.close(table.userData, page), 1);

        host.faults.temporaryFile = host.calls.temporaryFile + 1;
        EXPECT_EQ(streams.Create(), nullptr);
        for (std::size_t i = 0; i < MemoryStreams::kMaxStreams; ++i) EXPECT_NE(streams.Create(), nullptr);
        EXPECT_EQ(streams.Create(), nullptr) << "all streams taken";
    }
    EXPECT_EQ(host.openHandles, 0) << "streams left open are closed with the table";
    EXPECT_EQ(host.liveBlocks, 0);
}

}  // namespace
}  // namespace ebook
