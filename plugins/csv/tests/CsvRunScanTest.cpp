// The run scans the readers rely on: every way of finding a stop (copying the
// run before it or not) agrees with a byte-by-byte search wherever the stop
// falls in a word or a vector, and doubled quotes are undone as the
// byte-by-byte rule does, also where quoted text is copied a block at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CsvRunScan.h"

namespace {

using csvcore::StopBytes;

TEST(CsvRunScan, FindAgreesWithAByteByByteSearch) {
    const StopBytes<3> stops({',', '\r', 0xE9});
    const std::string stopBytes = ",\r\xE9";
    // Near-stops (bytes one apart from a stop, 0x80 and 0x00) make false
    // alarms of a word test visible.
    const std::string fill = std::string("abc-+\x0C\x0E\x80", 8) + std::string(1, '\0') + "\xE8\xEA";
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text.push_back(fill[(i * 7 + length) % fill.size()]);
        for (std::size_t at = 0; at <= length; ++at) {
            for (char stop : stopBytes) {
                std::string probe = text;
                if (at < length) probe[at] = stop;
                const auto* begin = reinterpret_cast<const std::uint8_t*>(probe.data());
                const auto* end = begin + probe.size();
                const auto* expected = std::find_if(begin, end, [&](std::uint8_t c) {
                    return stopBytes.find(static_cast<char>(c)) != std::string::npos;
                });
                ASSERT_EQ(stops.Find(begin, end), expected) << "length " << length << ", stop at " << at;
                ASSERT_EQ(stops.FindWordwise(begin, end), expected) << "length " << length << ", stop at " << at;
                std::vector<std::uint8_t> copy(probe.size() + 16, 0xAA);
                std::uint8_t* out = copy.data();
                ASSERT_EQ(csvcore::CopyToStop(stops, begin, end, out), expected) << "length " << length << ", stop at " << at;
                ASSERT_EQ(out, copy.data() + (expected - begin));
                ASSERT_TRUE(std::equal(begin, expected, copy.data())) << "length " << length << ", stop at " << at;
            }
        }
    }
}

// Quoted text as a byte-by-byte reader takes it: each doubled quote as one,
// up to a lone quote, a byte at or below CR, or a quote that ends the input.
std::string CopyQuotedBytewise(const std::string& text, std::size_t& stop) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            if (i + 1 == text.size() || text[i + 1] != '"') break;
            out += '"';
            i += 2;
        } else if (c <= '\r') {
            break;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    stop = i;
    return out;
}

TEST(CsvRunScan, QuotedTextCopiesAsByteByByte) {
    // Dense quotes, runs of doubled ones, and the other stops, in texts long
    // enough for several blocks; a doubled quote or a stop is also put at
    // each position around the first blocks' borders.
    const std::string alphabet = std::string("ab\"\"\"\t\r\n", 8) + std::string(1, '\0') + "\xE9";
    std::uint32_t state = 7;
    std::vector<std::string> texts;
    for (int k = 0; k < 3000; ++k) {
        std::string text(state % 400, 'x');
        for (char& c : text) {
            state = state * 1103515245u + 12345u;
            // Mostly quotes, so most stops are doubled quotes the walk goes past.
            c = (state >> 16) % 4 == 0 ? alphabet[(state >> 20) % alphabet.size()] : ((state >> 24) % 2 ? '"' : 'q');
        }
        texts.push_back(text);
    }
    for (std::size_t at = 56; at < 200; ++at) {
        for (const char* mark : {"\"\"", "\"", "\n", "\"\"\""}) {
            std::string text(260, 'y');
            text.replace(at, std::strlen(mark), mark);
            texts.push_back(text);
        }
    }
    for (const std::string& text : texts) {
        std::size_t expectedStop = 0;
        const std::string expected = CopyQuotedBytewise(text, expectedStop);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
        // The room the reader gives, and a guard past it.
        std::vector<std::uint8_t> copy(text.size() + 15 + 16, 0xAA);
        std::uint8_t* out = copy.data();
        const std::uint8_t* stop = csvcore::CopyQuotedText(begin, begin + text.size(), out);
        ASSERT_EQ(static_cast<std::size_t>(stop - begin), expectedStop) << text;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), static_cast<std::size_t>(out - copy.data())),
                  expected)
            << text;
        ASSERT_TRUE(std::all_of(copy.end() - 16, copy.end(), [](std::uint8_t b) { return b == 0xAA; })) << text;
    }
}

TEST(CsvRunScan, DoubledQuotesBecomeOne) {
    const struct {
        std::string text;
        std::string unescaped;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\"\"b", "a\"b"},
        {"\"\"\"\"", "\"\""},
        {"\"\"\"", "\"\""},  // the third quote has no partner and stays
        {"a\"b", "a\"b"},
        {"end\"", "end\""},
        {"\"\"x\"\"y\"\"", "\"x\"y\""},
    };
    for (const auto& c : cases) {
        std::string out = "kept:";
        csvcore::AppendUnescaped(out, c.text);
        EXPECT_EQ(out, "kept:" + c.unescaped) << c.text;
        EXPECT_EQ(csvcore::UnescapedLength(c.text), c.unescaped.size()) << c.text;
    }
}

}  // namespace
