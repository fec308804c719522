// Text-mode line reading, with the input arriving in pieces of every small
// size so that a CR LF split across two reads is covered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CsvTextReader.h"

namespace {

constexpr std::size_t kChunk = csvcore::kInputChunk;

// Holds the whole input in memory and gives at most piece_ bytes per Read, so a test decides where
// one read ends and the next begins.
class PiecewiseInput final : public csvcore::InputFile {
public:
    PiecewiseInput(std::string data, std::size_t piece) : data_(std::move(data)), piece_(piece) {}
    std::size_t Read(std::uint8_t* to, std::size_t size) override {
        // The smallest of the room, the piece and the rest; once pos_ reaches the end this is 0,
        // which tells the reader the input is over.
        std::size_t n = std::min({size, piece_, data_.size() - pos_});
        std::memcpy(to, data_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    bool Rewind() override {
        pos_ = 0;
        return true;
    }

private:
    std::string data_;
    std::size_t piece_;
    std::size_t pos_ = 0;
};

// The line is a view that owns no text, so it is copied before the next ReadLine call.
std::vector<std::string> Lines(const std::string& data, std::size_t piece, std::size_t maxChars) {
    PiecewiseInput input(data, piece);
    csvcore::CsvTextReader reader(input);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.ReadLine(maxChars, line)) lines.emplace_back(line);
    return lines;
}

// The limit counts characters before the line end: with 3, "abc\r\n" still comes out whole as the
// four characters "abc\n", while "abcdefg\n" is cut after "abc" and "def".
TEST(CsvTextReader, TextModeLines) {
    struct Case {
        const char* name;
        std::string data;
        std::size_t maxChars;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF becomes LF", "a\r\nb\r\n", 10, {"a\n", "b\n"}},
        {"lone CR stays", "a\rb\n", 10, {"a\rb\n"}},
        {"CR at the end stays", "a\r", 10, {"a\r"}},
        {"CR CR LF", "a\r\r\n", 10, {"a\r\n"}},
        {"Ctrl-Z ends the file", "a\n\x1a" "b\n", 10, {"a\n"}},
        {"long line in pieces", "abcdefg\n", 3, {"abc", "def", "g\n"}},
        {"exactly the limit keeps its LF", "abc\nd\n", 3, {"abc\n", "d\n"}},
        {"exactly the limit with CR LF", "abc\r\nd", 3, {"abc\n", "d"}},
        {"NUL is an ordinary character", std::string("a\0b\n", 4), 10, {std::string("a\0b\n", 4)}},
        // The buffer holds one read: the CR LF fills its last two places,
        // and the next line needs it to grow.
        {"CR LF as the buffer fills", std::string(kChunk - 1, 'x') + "\r\n" + std::string(kChunk + 5000, 'y') + "\r\n",
         kChunk + 5000, {std::string(kChunk - 1, 'x') + "\n", std::string(kChunk + 5000, 'y') + "\n"}},
    };
    for (const Case& c : cases) {
        // With pieces of 1, a CR is never in the same read as its LF; larger pieces move the
        // border to other places in the line.
        for (std::size_t piece = 1; piece <= 6; ++piece) {
            EXPECT_EQ(Lines(c.data, piece, c.maxChars), c.lines) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(CsvTextReader, LineTextStopsAtNul) {
    bool lineEnd = false;
    // The length is given because a plain literal would end at the NUL. The text stops there, yet
    // the LF after it still counts as the line's end. The second call must set lineEnd back to
    // false.
    EXPECT_EQ(csvcore::LineText(std::string_view("ab\0cd\n", 6), lineEnd), "ab");
    EXPECT_TRUE(lineEnd);
    EXPECT_EQ(csvcore::LineText("ab", lineEnd), "ab");
    EXPECT_FALSE(lineEnd);
}

}  // namespace
