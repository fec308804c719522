// The run scans the readers rely on: every way of finding a stop (copying the
// run before it or not) agrees with a byte-by-byte search wherever the stop
// falls in a word or a vector, and doubled quotes are undone as the
// byte-by-byte rule does.
#include <gtest/gtest.h>

#include <algorithm>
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
