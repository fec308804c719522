// csv_bench_input OUTPUT.csv: writes the CSV file the speed table converts
// into every format: a name row and 32000 rows of ten fields, most quoted,
// with doubled quotes, commas and 400-character texts, CR LF line ends.
// Every format takes it: no value passes 499 characters and no row holds a
// line break.
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 32000;
constexpr std::size_t kLongText = 400;

class Words {
public:
    const char* Next() {
        static const char* const kWords[] = {
            "the",   "handheld", "keeps",  "a",      "list",    "of",     "orders", "and",   "every", "customer",
            "pays",  "twice",    "before", "noon",   "while",   "stock",  "runs",   "low",   "in",    "spring",
            "north", "office",   "sends",  "word",   "\"\"late\"\"", "again", "today", "ships", "from", "harbour"};
        state_ = state_ * 1103515245u + 12345u;
        return kWords[(state_ >> 16) % (sizeof kWords / sizeof *kWords)];
    }
    std::uint32_t Number() {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) & 0xFFFFF;
    }

private:
    std::uint32_t state_ = 20240601u;
};

// `length` characters of text as it reads once its doubled quotes are
// undone, with a comma now and then; quoted, as it stands in the file.
std::string QuotedText(Words& words, std::size_t length) {
    std::string raw = "\"";
    std::size_t text = 0;
    for (int n = 0; text < length; ++n) {
        std::string word = words.Next();
        if (n % 7 == 6) word += ',';
        std::size_t width = word.size();
        for (std::size_t at = word.find("\"\""); at != std::string::npos; at = word.find("\"\"", at + 2)) --width;
        if (text + width + 1 > length) {
            word.assign(length - text, 'x');
            width = word.size();
        } else if (text + width < length) {
            word += ' ';
            ++width;
        }
        raw += word;
        text += width;
    }
    return raw + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: csv_bench_input OUTPUT.csv\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    Words words;
    std::string line = "Id,Customer,Order,Tag,Notes,Amount,Description,Date,Place,Remark\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    for (int row = 0; row < kRows; ++row) {
        const std::uint32_t n = words.Number();
        line = std::to_string(row + 1);
        line += ",\"" + std::string(words.Next()) + ", " + words.Next() + " " + words.Next() + "\"";
        line += "," + QuotedText(words, kLongText);
        line += ",\"tag \"\"" + std::to_string(n % 97) + "\"\"\"";
        line += "," + QuotedText(words, kLongText);
        line += "," + std::to_string(n % 10000) + "." + std::to_string(n % 100);
        line += "," + QuotedText(words, kLongText);
        line += ",\"20" + std::to_string(10 + n % 15) + "-0" + std::to_string(1 + n % 9) + "-1" + std::to_string(n % 10) + "\"";
        line += ",\"" + std::string(words.Next()) + ", " + words.Next() + "\"";
        line += "," + QuotedText(words, 60 + n % 80);
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
