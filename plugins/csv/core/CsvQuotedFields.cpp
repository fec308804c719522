#include "CsvQuotedFields.h"

namespace csvcore {

void SplitQuotedLine(std::string_view line, char separator, bool& inQuotes, std::vector<RawField>& fields,
                     std::vector<const char*>& pairs) {
    fields.clear();
    pairs.clear();
    const char* p = line.data();
    const char* end = p + line.size();
    // The field being split, and what makes it well quoted: its first
    // character opens the quotes, its last closes them, and no other quote
    // stands alone.
    const char* start = p;
    bool hasQuote = false;
    bool openedAtStart = false;
    const char* closedAt = nullptr;
    int toggles = 0;
    std::size_t doubled = 0;
    auto endField = [&](const char* fieldEnd) {
        const bool wellQuoted = openedAtStart && toggles == 2 && closedAt == fieldEnd - 1;
        fields.push_back({std::string_view(start, static_cast<std::size_t>(fieldEnd - start)), hasQuote, wellQuoted,
                          doubled});
    };
    const StopBytes<2> stops({'"', static_cast<std::uint8_t>(separator)});
    // Kept here rather than in the caller's flag, which every store to the
    // lists would make the loop read again.
    bool quoted = inQuotes;
    while (p < end) {
        if (quoted) {
            const std::size_t pairsBefore = pairs.size();
            p = SkipQuotedText(p, end, pairs);
            if (pairs.size() != pairsBefore) {
                doubled += pairs.size() - pairsBefore;
                hasQuote = true;
            }
            if (p == end) break;
            hasQuote = true;
            quoted = false;
            closedAt = p;
            ++toggles;
            ++p;
            continue;
        }
        // A stop often stands right where the last one left off: a quote
        // opening a value, a separator after its closing quote.
        char c = *p;
        if (c != '"' && c != separator) {
            p = stops.Find(p + 1, end);
            if (p == end) break;
            c = *p;
        }
        if (c == '"') {
            hasQuote = true;
            if (p == start) openedAtStart = true;
            quoted = true;
            closedAt = p;
            ++toggles;
        } else {
            endField(p);
            start = p + 1;
            hasQuote = false;
            openedAtStart = false;
            toggles = 0;
            doubled = 0;
        }
        ++p;
    }
    inQuotes = quoted;
    endField(end);
    // Each field's doubled quotes follow those of the fields before it.
    std::size_t first = 0;
    for (RawField& field : fields) {
        field.doubledAt = pairs.data() + first;
        first += field.doubledQuotes;
    }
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
    if (field.wellQuoted) return field.text.size() - 2 - field.doubledQuotes;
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
