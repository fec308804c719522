#pragma once
// The field split and cleaning that the two JFile converters share: a
// separator ends a field only outside double quotes, a doubled quote inside
// quotes stays in the text, and the in-quotes state runs on from one line to
// the next.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "CsvRunScan.h"

namespace csvcore {

struct RawField {
    std::string_view text;  // as it stands in the line, quotes included
    bool hasQuote = false;
    // Quoted from its first to its last character with only doubled quotes
    // between, as nearly every quoted value is: its cleaned text is known
    // from the split alone.
    bool wellQuoted = false;
    std::size_t doubledQuotes = 0;
};

// Splits `line` (no LF) into `fields`; `inQuotes` comes in and goes out.
void SplitQuotedLine(std::string_view line, char separator, bool& inQuotes, std::vector<RawField>& fields);

// A leading quote goes together with the last character; then each pair of
// quotes becomes one. `cutAtInnerQuote` (field names of the JFile format)
// also cuts a name that was quoted at its first remaining quote after its
// first character.
void CleanField(const RawField& field, bool cutAtInnerQuote, std::string& out);

// A field's text before its doubled quotes are undone: without its leading
// quote and its last character when it begins with a quote.
std::string_view DoubledText(std::string_view text, bool cutAtInnerQuote);

// A data value after CleanField, handed to `run` in pieces (data, size)
// without a copy being made; CleanedLength gives its length.
template <typename Run>
void ForEachCleanedRun(const RawField& field, Run run) {
    if (!field.hasQuote) {
        if (!field.text.empty()) run(field.text.data(), field.text.size());
    } else if (field.wellQuoted && field.doubledQuotes == 0) {
        if (field.text.size() > 2) run(field.text.data() + 1, field.text.size() - 2);
    } else {
        ForEachUnescapedRun(DoubledText(field.text, false), run);
    }
}
std::size_t CleanedLength(const RawField& field);

}  // namespace csvcore
