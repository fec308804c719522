// The JFile split: its fields, wherever their quotes fall in the blocks it
// scans, are those of a split one character at a time; and it hands each
// value's cleaned text and length out without cleaning a copy, which for
// every shape of quoting must be what CleanField makes of the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvQuotedFields.h"

namespace {

struct SplitResult {
    std::vector<std::string> texts;
    std::vector<bool> hasQuote;
    std::vector<bool> wellQuoted;
    std::vector<std::size_t> doubled;
    std::vector<std::size_t> pairOffsets;
    bool inQuotesAfter = false;
    bool operator==(const SplitResult&) const = default;
};

// A split one character at a time: a quote opens or closes the quotes, two
// inside them stand for one, and only a separator outside them ends a field.
SplitResult ReferenceSplit(const std::string& line, bool inQuotes) {
    SplitResult result;
    std::size_t start = 0;
    std::size_t toggles = 0;
    std::size_t doubled = 0;
    bool hasQuote = false;
    bool openedAtStart = false;
    std::size_t closedAt = std::string::npos;
    auto endField = [&](std::size_t end) {
        result.texts.push_back(line.substr(start, end - start));
        result.hasQuote.push_back(hasQuote);
        result.wellQuoted.push_back(openedAtStart && toggles == 2 && closedAt + 1 == end);
        result.doubled.push_back(doubled);
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inQuotes && line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            result.pairOffsets.push_back(i++);
            ++doubled;
            hasQuote = true;
        } else if (line[i] == '"') {
            if (!inQuotes && i == start) openedAtStart = true;
            inQuotes = !inQuotes;
            hasQuote = true;
            closedAt = i;
            ++toggles;
        } else if (line[i] == ',' && !inQuotes) {
            endField(i);
            start = i + 1;
            toggles = doubled = 0;
            hasQuote = openedAtStart = false;
            closedAt = std::string::npos;
        }
    }
    endField(line.size());
    result.inQuotesAfter = inQuotes;
    return result;
}

SplitResult Split(const std::string& line, bool inQuotes) {
    std::vector<csvcore::RawField> fields;
    std::vector<const char*> pairs;
    csvcore::SplitQuotedLine(line, ',', inQuotes, fields, pairs);
    SplitResult result;
    for (const csvcore::RawField& field : fields) {
        result.texts.emplace_back(field.text);
        result.hasQuote.push_back(field.hasQuote);
        result.wellQuoted.push_back(field.wellQuoted);
        result.doubled.push_back(field.doubledQuotes);
    }
    for (const char* pair : pairs) result.pairOffsets.push_back(static_cast<std::size_t>(pair - line.data()));
    result.inQuotesAfter = inQuotes;
    return result;
}

TEST(CsvQuotedFields, QuotesAroundTheEdgesOfAScannedBlock) {
    // Each run of quotes begins at every offset near the first two 64-byte
    // block edges, inside a quoted value and, for the line begun in quotes,
    // from the line's start.
    const char* const runs[] = {"\"", "\"\"", "\"\"\"", "\"\"\"\"", "\",", "\"\",\"", "\"\"\"x"};
    for (const char* run : runs) {
        for (std::size_t at = 56; at < 136; ++at) {
            for (bool inQuotes : {false, true}) {
                std::string line = inQuotes ? "" : "\"";
                line += std::string(at - line.size(), 'a') + run + std::string(70, 'b') + "\"\",c,\"d\"";
                EXPECT_EQ(Split(line, inQuotes), ReferenceSplit(line, inQuotes)) << run << " at " << at;
            }
        }
    }
}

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
