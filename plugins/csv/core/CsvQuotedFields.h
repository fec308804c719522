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
    // Where each of the doubled quotes begins, in the order the split met
    // them; kept in the `pairs` the split was given.
    const char* const* doubledAt = nullptr;
};

// Splits `line` (no LF) into `fields`; `inQuotes` comes in and goes out.
// `pairs` holds where the fields' doubled quotes begin.
void SplitQuotedLine(std::string_view line, char separator, bool& inQuotes, std::vector<RawField>& fields,
                     std::vector<const char*>& pairs);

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
    } else if (field.wellQuoted) {
        // Between the quotes stand only the doubled quotes the split met.
        ForEachRunBetweenPairs(field.text.data() + 1, field.text.data() + field.text.size() - 1, field.doubledAt,
                               field.doubledQuotes, run);
    } else {
        ForEachUnescapedRun(DoubledText(field.text, false), run);
    }
}
std::size_t CleanedLength(const RawField& field);

}  // namespace csvcore
