#include "CsvQuotedFields.h"

namespace csvcore {

void SplitQuotedLine(std::string_view line, char separator, bool& inQuotes, std::vector<RawField>& fields) {
    fields.clear();
    const char* p = line.data();
    const char* end = p + line.size();
    const char* start = p;
    bool hasQuote = false;
    // Inside quotes only a quote matters.
    const StopBytes<2> stops({'"', static_cast<std::uint8_t>(separator)});
    const StopBytes<1> quotes({'"'});
    while (p < end) {
        p = inQuotes ? quotes.Find(p, end) : stops.Find(p, end);
        if (p == end) break;
        char c = *p;
        if (c == '"') {
            hasQuote = true;
            if (inQuotes && p + 1 < end && p[1] == '"') {
                p += 2;
                continue;
            }
            inQuotes = !inQuotes;
        } else if (c == separator && !inQuotes) {
            fields.push_back({std::string_view(start, static_cast<std::size_t>(p - start)), hasQuote});
            start = p + 1;
            hasQuote = false;
        }
        ++p;
    }
    fields.push_back({std::string_view(start, static_cast<std::size_t>(end - start)), hasQuote});
}

std::string_view DoubledText(std::string_view text, bool cutAtInnerQuote) {
    if (text.empty() || text.front() != '"') return text;
    text.remove_prefix(1);
    if (!text.empty()) text.remove_suffix(1);
    if (cutAtInnerQuote && text.size() > 1) {
        std::size_t inner = text.find('"', 1);
        if (inner != std::string_view::npos) text = text.substr(0, inner);
    }
    return text;
}

std::size_t CleanedLength(const RawField& field) {
    if (!field.hasQuote) return field.text.size();
    return UnescapedLength(DoubledText(field.text, false));
}

void CleanField(const RawField& field, bool cutAtInnerQuote, std::string& out) {
    if (!field.hasQuote) {
        out.assign(field.text);
        return;
    }
    out.clear();
    AppendUnescaped(out, DoubledText(field.text, cutAtInnerQuote));
}

}  // namespace csvcore
