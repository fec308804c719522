/*
 * Turns the small input formats into the output that Word, PowerPoint or Excel would save. The
 * functions work on strings in memory and keep no state; reading and writing files is left to the
 * caller. Word goes in two steps, from bytes to paragraphs and from those to text or HTML, while
 * slides and sheets are converted in one. SplitLines is the common first step except for RTF,
 * which has its own reader.
 */
#include "OfficeSimDocuments.h"

#include <cctype>
#include <cstdlib>

namespace officesim {

// Drops each carriage return, keeps empty lines, and adds no line after a final newline:
// "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

namespace {

// Only text is lowered, so tail must be given in lower case.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

// Text of an RTF file: control words dropped, \par a paragraph end, the
// header groups (font table and the like) skipped.
std::vector<std::string> RtfParagraphs(const std::string& rtf) {
    std::vector<std::string> paragraphs;
    std::string current;
    // skipBelow is the depth of the group being skipped, or -1. In "{\rtf1{\fonttbl{\f0
    // Arial;}}Hi\par}" the font table opens at depth 2; the brace closing depth 3 changes nothing,
    // the next one ends the skipping, and "Hi" is kept.
    int depth = 0, skipBelow = -1;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        char c = rtf[i];
        if (c == '{') {
            ++depth;
            if (skipBelow < 0 && rtf.compare(i + 1, 9, "\\fonttbl") == 0) skipBelow = depth;
            continue;
        }
        if (c == '}') {
            if (depth == skipBelow) skipBelow = -1;
            --depth;
            continue;
        }
        // Raw line breaks in RTF are only layout; paragraphs come from \par.
        if (c == '\r' || c == '\n') continue;
        if (c == '\\' && i + 1 < rtf.size()) {
            char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                if (skipBelow < 0) current += next;
                // Steps over the escaped character, so an escaped brace never reaches the depth
                // counting above.
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
            std::string word = rtf.substr(i + 1, end - i - 1);
            while (end < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[end])) || rtf[end] == '-')) ++end;
            // One blank after a control word belongs to it and is not text; a second one would be
            // kept.
            if (end < rtf.size() && rtf[end] == ' ') ++end;
            i = end - 1;
            // The whole word is compared, so \pard, which only resets formatting, does not end a
            // paragraph.
            if (word == "par" && skipBelow < 0) {
                paragraphs.push_back(current);
                current.clear();
            }
            continue;
        }
        if (skipBelow < 0) current += c;
    }
    if (!current.empty()) paragraphs.push_back(current);
    return paragraphs;
}

// Works character by character, so the ampersands it adds are not escaped again.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// Quotes a cell only if it holds a comma, quote or line break, and doubles inner quotes: 5" pipe,
// red becomes "5"" pipe, red".
std::string CsvField(const std::string& cell) {
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::vector<std::string> WordParagraphs(const std::string& fileName, const std::string& bytes) {
    return EndsWithNoCase(fileName, ".rtf") ? RtfParagraphs(bytes) : SplitLines(bytes);
}

std::string WordText(const std::vector<std::string>& paragraphs) {
    std::string text;
    for (const std::string& paragraph : paragraphs) text += paragraph + "\r\n";
    return text;
}

// The image name must match the file that the caller writes next to the page.
std::string WordHtml(const std::vector<std::string>& paragraphs) {
    std::string html = "<html><body>\r\n";
    for (const std::string& paragraph : paragraphs) html += "<p>" + HtmlEscaped(paragraph) + "</p>\r\n";
    return html + "<p><img src=\"image001.gif\"></p>\r\n</body></html>\r\n";
}

std::string PresentationRtf(const std::string& bytes) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n";
    for (const std::string& slide : SplitLines(bytes)) {
        rtf += "\\pard ";
        for (char c : slide) {
            // These three have a meaning in RTF; escaped like this, RtfParagraphs gives them back
            // as text.
            if (c == '\\' || c == '{' || c == '}') rtf += '\\';
            rtf += c;
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}\r\n";
}

std::string ActiveSheetCsv(const std::string& bytes) {
    std::vector<std::vector<std::string>> sheets;
    // Counted from 1 and applied only after the loop, so the "#active" line may stand before or
    // after the sheets.
    std::size_t active = 1;
    for (const std::string& line : SplitLines(bytes)) {
        if (line.rfind("#sheet", 0) == 0) {
            sheets.emplace_back();
        } else if (line.rfind("#active ", 0) == 0) {
            active = static_cast<std::size_t>(std::strtoul(line.c_str() + 8, nullptr, 10));
        } else {
            // Rows ahead of the first "#sheet" line get a sheet of their own, so a file without
            // such lines is one sheet.
            if (sheets.empty()) sheets.emplace_back();
            sheets.back().push_back(line);
        }
    }
    std::string csv;
    // A number out of range, or one that does not parse and so reads as 0, gives empty output.
    if (active == 0 || active > sheets.size()) return csv;
    for (const std::string& row : sheets[active - 1]) {
        std::size_t start = 0;
        // Runs once more than there are tabs, so empty cells survive: "x", two tabs and "y" give
        // "x,,y", and an empty row gives a bare line end.
        for (;;) {
            std::size_t tab = row.find('\t', start);
            csv += CsvField(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            csv += ',';
            start = tab + 1;
        }
        csv += "\r\n";
    }
    return csv;
}

std::string PictureGif() {
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00,
                                        0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                        0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(gif), sizeof gif);
}

}  // namespace officesim
