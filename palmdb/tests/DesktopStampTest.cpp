/*
 * Runs the header stamping on real temporary files and compares the whole file before and after.
 * Each test writes a known byte pattern, calls StampDesktopHeader on the path and reads the file
 * back, so a change outside the stamped fields is caught as well as a wrong value. The fixture
 * supplies the path and removes the file afterwards.
 */
#include "palmdb/DesktopStamp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "palmdb/PdbHeader.h"

namespace palmdb {
namespace {

namespace fs = std::filesystem;

// The file is named after the running test, so tests in parallel processes don't share one. SetUp
// creates nothing, which the missing-file test relies on.
class DesktopStampTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / (std::string("palmdb-stamp-") + info->name() + ".pdb");
    }
    void TearDown() override { fs::remove(path_); }

    void Write(const Bytes& bytes) {
        // Binary mode keeps the bytes free of newline translation, and the stream closes on
        // return, before the stamping opens the file.
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read() {
        std::ifstream in(path_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string PathText() const { return path_.string(); }

    fs::path path_;
};

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    // Neighbouring bytes differ, so a write at a wrong place shows. The value wraps after 0xFF:
    // index 96 gives 0.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    return bytes;
}

constexpr DesktopStamp kStamp{0x0102, 1000000000u, 1000000001u, 0xCAFEBABE};

TEST_F(DesktopStampTest, RewritesVersionDatesAndModificationNumberOnly) {
    // 78 bytes is a header with nothing after it; 200 bytes adds data that must survive.
    for (std::size_t size : {78, 200}) {
        Bytes before = Pattern(size);
        Write(before);
        ASSERT_EQ(StampDesktopHeader(kStamp, PathText().c_str()), kStamped);

        Bytes expected = before;
        // The version follows 32 name bytes and 2 attribute bytes. Bytes 44 to 47, the last backup
        // date, must stay as they were.
        SetU16BE(&expected[34], 0x0102);
        SetU32BE(&expected[36], 1000000000u + 2082844800u);
        SetU32BE(&expected[40], 1000000001u + 2082844800u);
        SetU32BE(&expected[48], 0xCAFEBABE);
        EXPECT_EQ(Read(), expected) << size << "-byte file";
    }
}

TEST_F(DesktopStampTest, FileShorterThanTheHeaderIsLeftAlone) {
    Write(Pattern(77));
    EXPECT_EQ(StampDesktopHeader(kStamp, PathText().c_str()), kStampFileTooShort);
    EXPECT_EQ(Read(), Pattern(77));
}

TEST_F(DesktopStampTest, MissingFileIsNotCreated) {
    EXPECT_EQ(StampDesktopHeader(kStamp, PathText().c_str()), kStampNotOpened);
    EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
}  // namespace palmdb
