/*
 * Runs StdioFiles against real files in a temporary folder. An output gathers its bytes under its
 * name with ".tmp" added and takes the wanted name at Commit; destroying it without Commit drops
 * the bytes. An input hands out its bytes in order and can start again after Rewind. The fixture
 * makes the folder before each test and removes it afterwards, so a test sees just the files it
 * made itself.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CsvStdioFiles.h"

namespace csvcore {
namespace {

namespace fs = std::filesystem;

class StdioFilesTest : public testing::Test {
protected:
    // The process id keeps test programs running at once apart. Tests within one process share the
    // name, so they rely on TearDown having emptied it.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("csvcore-stdio-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const char* name) const { return (folder_ / name).string(); }
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path folder_;
    StdioFiles files_;
};

TEST_F(StdioFilesTest, OutputAppearsOnlyWhenCommitted) {
    auto output = files_.CreateOutput(Path("db.PDB"));
    ASSERT_TRUE(output);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    output->Write(bytes, sizeof bytes);
    EXPECT_EQ(Names(), (std::vector<std::string>{"db.PDB.tmp"}));
    ASSERT_TRUE(output->Commit());
    // The output is destroyed after a successful Commit, which must not take the committed file
    // away.
    output.reset();
    EXPECT_EQ(Names(), (std::vector<std::string>{"db.PDB"}));
    EXPECT_EQ(Contents(Path("db.PDB")), "new");
}

TEST_F(StdioFilesTest, AbandonedOutputLeavesNothingAndKeepsTheOldFile) {
    // The temporary stream closes at the end of the statement, so "old" is on disk before the
    // output is created.
    std::ofstream(Path("db.PDB")) << "old";
    auto output = files_.CreateOutput(Path("db.PDB"));
    ASSERT_TRUE(output);
    const std::uint8_t bytes[] = {'x'};
    output->Write(bytes, 1);
    output.reset();
    EXPECT_EQ(Names(), (std::vector<std::string>{"db.PDB"}));
    EXPECT_EQ(Contents(Path("db.PDB")), "old");
}

TEST_F(StdioFilesTest, CommitReplacesAnOlderDatabase) {
    std::ofstream(Path("db.PDB")) << "old";
    auto output = files_.CreateOutput(Path("db.PDB"));
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    output->Write(bytes, sizeof bytes);
    ASSERT_TRUE(output->Commit());
    // The output object still exists here: Commit by itself must have flushed and replaced the
    // file.
    EXPECT_EQ(Contents(Path("db.PDB")), "new");
}

TEST_F(StdioFilesTest, InputRereadsAfterRewind) {
    std::ofstream(Path("in.csv")) << "abc";
    EXPECT_FALSE(files_.OpenInput(Path("missing.csv")));
    EXPECT_FALSE(files_.CreateOutput(Path("no-such-folder/db.PDB")));
    auto input = files_.OpenInput(Path("in.csv"));
    ASSERT_TRUE(input);
    std::uint8_t buffer[8];
    // Asking for 8 bytes of a 3-byte file gives 3, then 0 for the end. Rewind must also undo that
    // end state.
    EXPECT_EQ(input->Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(input->Read(buffer, sizeof buffer), 0u);
    ASSERT_TRUE(input->Rewind());
    EXPECT_EQ(input->Read(buffer, 2), 2u);
    EXPECT_EQ(buffer[1], 'b');
}

// The kernel's count of this process's read calls.
long long ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") return value;
    }
    return -1;
}

TEST_F(StdioFilesTest, EachPieceIsOneReadOfTheFile) {
    // Pieces the size the line reader asks for, no whole number of blocks.
    constexpr std::size_t kPiece = 129672;
    // 129672 is 31 blocks of 4096 bytes plus 2696, so an input that read whole blocks and the rest
    // separately would need about 16 calls here and miss the bound of 10.
    constexpr int kPieces = 8;
    std::ofstream(Path("in.csv"), std::ios::binary) << std::string(kPiece * kPieces, 'x');
    auto input = files_.OpenInput(Path("in.csv"));
    ASSERT_TRUE(input);
    std::vector<std::uint8_t> buffer(kPiece);
    const long long before = ReadCalls();
    if (before < 0) GTEST_SKIP() << "no read count in /proc/self/io";
    for (int i = 0; i < kPieces; ++i) ASSERT_EQ(input->Read(buffer.data(), kPiece), kPiece);
    // Reading the count itself takes a call or two.
    EXPECT_LE(ReadCalls() - before, kPieces + 2);
}

}  // namespace
}  // namespace csvcore
