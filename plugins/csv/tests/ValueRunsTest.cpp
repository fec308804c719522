// The runs of a value between its doubled quotes are copied into the
// database in fixed pieces that may read past the run. A value that ends
// right where the reader's buffer ends must still come out whole, and the
// piece must stay within the reader's own memory, which a sanitized build
// checks.
#include <gtest/gtest.h>

#include <string>

#include "CoreRunner.h"
#include "CsvConverterIo.h"

namespace csvtest {
namespace {

// Rows of three values up to a last row whose LF is the last byte of the
// reader's first read, so that row's last value ends at the buffer's end.
std::string InputEndingAtTheFirstRead(const std::string& lastValue) {
    std::string csv = "A,B,C\n";
    const std::string lastRow = ",p," + lastValue + "\n";
    const std::string row = "1234567890123456789012345678901234567890,v,w\n";
    while (csv.size() + row.size() + lastRow.size() + 40 <= csvcore::kInputChunk) csv += row;
    // The first value fills what is left, so the LF lands on the last byte.
    csv += std::string(csvcore::kInputChunk - csv.size() - lastRow.size(), 'f') + lastRow;
    return csv;
}

TEST(ValueRuns, AValueEndingAtTheEndOfARead) {
    const struct {
        std::string raw;
        std::string cleaned;
    } values[] = {
        {"z", "z"},
        {"\"a\"\"z\"", "a\"z"},
        {"\"" + std::string(30, 'y') + "\"", std::string(30, 'y')},
    };
    const struct {
        Core core;
        std::string before;  // what stands before the value in its record
        std::string after;   // and what follows it at the end of the database
    } cores[] = {
        {Core::kJFile, std::string("p\0", 2), std::string("\0", 1)},
        {Core::kJFilePro, std::string("p\0", 2), std::string("\0", 1)},
        {Core::kMobileDb, std::string("p\0\x02", 3), std::string("\0\xFF", 2)},
    };
    for (const auto& value : values) {
        const std::string csv = InputEndingAtTheFirstRead(value.raw);
        ASSERT_EQ(csv.size(), csvcore::kInputChunk);
        for (const auto& c : cores) {
            SCOPED_TRACE(std::string(CoreName(c.core)) + " " + value.raw);
            csvcore::MemoryFiles files;
            files.inputs["in.csv"] = AsBytes(csv);
            const CoreOutcome outcome = RunCore(c.core, files);
            ASSERT_TRUE(outcome.succeeded) << outcome.message;
            const palmdb::Bytes& db = files.committed.at("out.PDB");
            const std::string expected = c.before + value.cleaned + c.after;
            ASSERT_GE(db.size(), expected.size());
            EXPECT_EQ(std::string(db.end() - static_cast<std::ptrdiff_t>(expected.size()), db.end()), expected);
        }
    }
}

}  // namespace
}  // namespace csvtest
