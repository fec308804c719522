// The output buffer: pieces and two-byte numbers land in order whether they
// fit the buffer, straddle its end or exceed it, and the count of bytes put
// covers those still buffered.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CsvMemoryFiles.h"
#include "ScratchOutput.h"

namespace csvcore {
namespace {

TEST(ScratchOutput, PiecesAndNumbersAroundTheBufferEnd) {
    // A first piece that leaves 0 to 3 bytes of the buffer, then a number,
    // a byte and a piece larger than the buffer.
    for (std::size_t left = 0; left <= 3; ++left) {
        MemoryFiles files;
        ScratchOutput output(files, "out.PDB");
        ASSERT_TRUE(output.Create());
        std::vector<std::uint8_t> expected(kOutputChunk - left, 0x11);
        output.Put(expected);
        output.PutU16BE(0xABCD);
        output.PutByte(0x7E);
        const std::vector<std::uint8_t> big(kOutputChunk + 5, 0x22);
        output.Put(big);
        expected.insert(expected.end(), {0xAB, 0xCD, 0x7E});
        expected.insert(expected.end(), big.begin(), big.end());
        EXPECT_EQ(output.Written(), expected.size()) << left;
        ASSERT_TRUE(output.Commit());
        EXPECT_EQ(files.committed["out.PDB"], expected) << left;
    }
}

}  // namespace
}  // namespace csvcore
