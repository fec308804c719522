#include "CsvQuotedFields.h"

namespace csvcore {

void SplitQuotedLine(std::string_view line, char separator, bool& inQuotes, std::vector<RawField>& fields) {
    fields.clear();
    const char* p = line.data();
    const char* end = p + line.size();
    const char* start = p;
    bool hasQuote = false;
    while (p < end) {
        while (p < end && *p != '"' && *p != separator) ++p;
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

std::size_t CleanedLength(const RawField& field) {
    std::string scratch;
    return CleanedText(field, scratch).size();
}

std::string_view CleanedText(const RawField& field, std::string& scratch) {
    if (!field.hasQuote) return field.text;
    CleanField(field, false, scratch);
    return scratch;
}

void CleanField(const RawField& field, bool cutAtInnerQuote, std::string& out) {
    std::string_view text = field.text;
    if (!field.hasQuote) {
        out.assign(text);
        return;
    }
    bool quoted = !text.empty() && text.front() == '"';
    if (quoted) {
        text.remove_prefix(1);
        if (!text.empty()) text.remove_suffix(1);
        if (cutAtInnerQuote && text.size() > 1) {
            std::size_t inner = text.find('"', 1);
            if (inner != std::string_view::npos) text = text.substr(0, inner);
        }
    }
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
    }
}

}  // namespace csvcore
