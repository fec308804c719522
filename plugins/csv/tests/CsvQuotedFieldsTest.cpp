// The JFile split hands each value's cleaned text and length out without
// cleaning a copy; for every shape of quoting both must be what CleanField
// makes of the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvQuotedFields.h"

namespace {

TEST(CsvQuotedFields, CleanedRunsAndLengthMatchCleanField) {
    const char* const lines[] = {
        "plain,\"quoted\",\"\"",
        "\"a\"\"b\",\"\"\"\",\"\"\"\"\"\"",
        "\"a\"b,a\"b\",\"x\"\"\"",
        "\"\"\"a\"\"\",\" \"\" \",\"end\"",
        "\"open, still open",
        "closed\",\"next\"",
    };
    bool inQuotes = false;
    std::vector<csvcore::RawField> fields;
    std::vector<const char*> pairs;
    for (const char* line : lines) {
        csvcore::SplitQuotedLine(line, ',', inQuotes, fields, pairs);
        for (const csvcore::RawField& field : fields) {
            std::string cleaned;
            csvcore::CleanField(field, false, cleaned);
            std::string runs;
            csvcore::ForEachCleanedRun(field, [&](const char* data, std::size_t size) { runs.append(data, size); });
            EXPECT_EQ(runs, cleaned) << line << ": " << field.text;
            EXPECT_EQ(csvcore::CleanedLength(field), cleaned.size()) << line << ": " << field.text;
        }
    }
}

}  // namespace
