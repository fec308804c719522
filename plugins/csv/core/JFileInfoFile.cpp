/*
 * Reads a JFile info file, a text whose entries come in a fixed order: a type for each field, a
 * width for each field, the editing width, the first column, the password, the lock flag and then
 * pop-up lists up to the end. ReadInfoFile takes them one after another from an InfoScanner, whose
 * position is the only state between the steps, so the order of the reads is the file format. The
 * first bad entry ends the read with an error text, and the settings stored up to then stay in the
 * caller's info.
 */
#include "JFileInfoFile.h"

#include <cstring>
#include <optional>

#include "CsvTextReader.h"

namespace csvcore {
namespace {

constexpr std::size_t kAppInfoSize = 564;
constexpr std::size_t kPasswordRead = 11;
constexpr std::size_t kPopupRead = 99;
constexpr std::size_t kPopupTotal = 4000;
constexpr std::size_t kPopupItems = 100;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The whole file as text mode delivers it; info files are a few lines.
std::string ReadAllText(InputFile& input) {
    CsvTextReader reader(input);
    std::string text;
    std::string_view piece;
    while (reader.ReadLine(1 << 16, piece)) text.append(piece);
    return text;
}

// Walks the text with the C library's scanf and fgets rules.
class InfoScanner {
public:
    explicit InfoScanner(std::string text) : text_(std::move(text)) {}

    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }

    // An integer as "%i" reads it: decimal, 0x hexadecimal or 0 octal.
    std::optional<long long> Number() {
        SkipSpace();
        std::size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
        int base = 10;
        if (p < text_.size() && text_[p] == '0') {
            base = 8;
            // The prefix counts only with a hexadecimal digit behind it: 0x1F gives 31 and 010
            // gives 8, while 09 gives 0 and leaves the 9 to be read next.
            bool hex = p + 2 < text_.size() && (text_[p + 1] == 'x' || text_[p + 1] == 'X') &&
                       DigitValue(text_[p + 2], 16) >= 0;
            if (hex) {
                base = 16;
                p += 2;
            }
        }
        std::size_t digits = p;
        long long value = 0;
        while (p < text_.size() && DigitValue(text_[p], base) >= 0) {
            // Stops growing at 2^40, which rules out overflow; further digits are still consumed,
            // and the result stays too large for the range checks of the callers that have an
            // upper limit.
            if (value < (1LL << 40)) value = value * base + DigitValue(text_[p], base);
            ++p;
        }
        // Without a digit the position stays behind the skipped space, so a lone sign is not
        // consumed.
        if (p == digits) return std::nullopt;
        pos_ = p;
        return negative ? -value : value;
    }

    // fgets(buffer, max + 1): up to max characters or through the LF.
    std::optional<std::string_view> Line(std::size_t max) {
        // Empty only at the end of the text; with a max above 0, a returned line has at least one
        // character.
        if (pos_ >= text_.size()) return std::nullopt;
        std::size_t n = 0;
        while (pos_ + n < text_.size() && n < max) {
            if (text_[pos_ + n++] == '\n') break;
        }
        std::string_view line(text_.data() + pos_, n);
        pos_ += n;
        return line;
    }

private:
    static int DigitValue(char c, int base) {
        // 99 is above both bases' digits, so other characters give -1.
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        return v < base ? v : -1;
    }

    std::string text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string ReadInfoFile(InputFile& input, std::size_t fieldCount, JFileAppInfo& info, palmdb::Bytes& popupArea) {
    InfoScanner scan(ReadAllText(input));

    for (std::size_t i = 0; i < fieldCount; ++i) {
        auto type = scan.Number();
        if (!type) return "Error: Invalid field type in info file.\n";
        info.types[i] = static_cast<std::uint16_t>(*type);
    }
    for (std::size_t i = 0; i < fieldCount; ++i) {
        auto width = scan.Number();
        if (!width || *width > 160) return "Error: Invalid field width in info file.\n";
        info.widths[i] = static_cast<std::uint16_t>(*width);
    }
    auto editWidth = scan.Number();
    if (!editWidth || *editWidth < 0 || *editWidth > 160) return "Error: invalid editing data field width in info file.\n";
    info.editWidth = static_cast<std::uint16_t>(*editWidth);
    scan.SkipSpace();

    auto firstColumn = scan.Number();
    if (!firstColumn || *firstColumn < 0 || *firstColumn > 19) return "Error: invalid 'first show column' in info file.\n";
    info.firstColumn = static_cast<std::uint16_t>(*firstColumn);
    // Needed because Line skips nothing: without it the password would be the rest of the first
    // column's line.
    scan.SkipSpace();

    // The last character read is taken for the line end and dropped, which
    // also keeps the password within its 10 characters.
    if (auto line = scan.Line(kPasswordRead)) {
        bool lineEnd = false;
        std::string_view text = LineText(*line, lineEnd);
        // Up to 11 characters are read: abc with its LF gives abc, 11 characters without a line
        // end give the first 10, and abc at the end of the file gives ab. The subtraction holds
        // because Line does not return an empty line.
        std::string_view password = line->substr(0, line->size() - 1);
        if (password.size() > text.size()) password = text;
        // The word none stands for no password.
        info.password = password == "none" ? std::string() : std::string(password);
    }

    auto lock = scan.Number();
    if (!lock || (*lock != 0 && *lock != 1)) return "Error: invalid password lock entry in info file.\n";
    info.passwordLock = static_cast<std::uint16_t>(*lock);
    scan.SkipSpace();

    palmdb::Bytes area;
    std::size_t total = 0;
    std::size_t items = 0;
    // A line longer than 99 characters arrives in pieces, and each piece is stored and counted as
    // an entry of its own.
    while (auto line = scan.Line(kPopupRead)) {
        bool lineEnd = false;
        std::string_view text = LineText(*line, lineEnd);
        // Counts the line end as well as the NUL, so the line ab counts 4 towards the limit but
        // stores 3 bytes.
        total += text.size() + (lineEnd ? 1 : 0) + 1;
        if (total > kPopupTotal) return "Error: maximum total popup list length exceeded\n";
        // A line that begins with popup opens a new list, so the limit of 100 items holds for each
        // list and not for the file.
        if (text.substr(0, 5) == "popup") {
            items = 0;
        } else if (++items > kPopupItems) {
            return "Error: popup list exceeds 100 items\n";
        }
        area.insert(area.end(), text.begin(), text.end());
        area.push_back(0);
    }
    // These zeros make sure that the walk below finds an end, and that four bytes are there to
    // take.
    area.insert(area.end(), 4, 0);

    // The handheld reads the lists up to the first empty one.
    std::size_t used = 0;
    while (area[used] != 0) used += std::strlen(reinterpret_cast<const char*>(area.data() + used)) + 1;
    // Includes the zero byte that ends the lists: popup1 and a take 7 + 2 bytes, so 10 are kept.
    // An empty line among the lists cuts off what follows it.
    used += 1;
    if (used < 4) used = 4;
    popupArea.assign(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(used));
    return std::string();
}

std::size_t GetJFileAppInfoSize(const palmdb::Bytes& popupArea) { return kAppInfoSize + popupArea.size(); }

}  // namespace csvcore
