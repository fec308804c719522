// ebook_bench_input KIND OUTPUT [WIDTH HEIGHT | SHAPE]: the inputs
// scripts/bench times the engine on, the same bytes at every run:
//   html   a 10 MiB page of prose with inline markup, entities, lists,
//          tables, comments and scripts, linking only within itself
//   photo  a WIDTH x HEIGHT binary PPM that costs a JPEG coder about what a
//          photograph does: smooth shading, edges and grain
//   gray   the same picture as a binary PGM of its luminance
//   site   the pages of SiteInput.h in the folder OUTPUT, which must exist:
//          SHAPE "linked" for the 2,000 linked pages, "onepage" for their
//          text as one page without the markup of anchors and links
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "SiteInput.h"

namespace {

constexpr std::size_t kTextSize = 10 * 1024 * 1024;

class Random {
public:
    std::uint32_t Next() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }

private:
    std::uint32_t state_ = 4242u;
};

std::string Words(Random& random, int count) {
    static const char* const kWords[] = {
        "the",     "letter", "arrived", "late",  "in",     "a",       "grey",  "envelope", "and",
        "nobody",  "opened", "it",      "until", "spring", "&amp;",   "then",  "caf&eacute;", "owner",
        "&#8212;", "said",   "&lt;no&gt;", "more", "&nbsp;", "than",  "that",  "to",       "anyone"};
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += kWords[random.Below(sizeof kWords / sizeof *kWords)];
        text += random.Below(11) == 0 ? "\n" : " ";
    }
    return text;
}

std::string Section(Random& random, int n) {
    const std::string id = std::to_string(n);
    std::string html = "<H3><A NAME=\"s" + id + "\">Section " + id + "</A></H3>\n";
    for (int p = 0; p < 5; ++p) {
        html += "<P ALIGN=justify>" + Words(random, 50) + "<EM>" + Words(random, 3) + "</EM> " + Words(random, 20) +
                "<STRONG>" + Words(random, 2) + "</STRONG> <A HREF=\"#s" + std::to_string(random.Below(n) + 1) +
                "\">" + Words(random, 2) + "</A> <TT>" + Words(random, 2) + "</TT></P>\n";
    }
    html += "<BLOCKQUOTE>" + Words(random, 25) + "<BR>" + Words(random, 10) + "</BLOCKQUOTE>\n";
    html += "<UL TYPE=disc><LI>" + Words(random, 7) + "<LI>" + Words(random, 9) + "</UL>\n";
    html += "<OL><LI>" + Words(random, 5) + "<LI>" + Words(random, 6) + "</OL>\n";
    html += "<TABLE BORDER=1 CELLPADDING=2><TR><TH>Item</TH><TH>Note</TH></TR>";
    for (int r = 0; r < 3; ++r) html += "<TR><TD>" + Words(random, 2) + "</TD><TD>" + Words(random, 4) + "</TD></TR>";
    html += "</TABLE>\n<!-- section " + id + " ends -->\n";
    if (n % 10 == 0) html += "<SCRIPT>if (a < b && c > d) { s = \"</p>\"; }</SCRIPT><HR>\n";
    return html;
}

std::string HtmlPage() {
    std::string html = "<HTML><HEAD><TITLE>A long page</TITLE></HEAD><BODY BGCOLOR=white>\n";
    Random random;
    for (int n = 1; html.size() < kTextSize - 64; ++n) html += Section(random, n);
    html += "</BODY></HTML>\n";
    return html;
}

std::string Photo(int width, int height, bool gray) {
    std::string ppm = (gray ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const std::size_t header = ppm.size();
    ppm.resize(header + (gray ? 1 : 3) * static_cast<std::size_t>(width) * height);
    Random random;
    auto clamp = [](int v) { return static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : v); };
    std::size_t at = header;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(random.Below(21)) - 10;
            const int dx = x - width / 3, dy = y - height / 2;
            const int shade = ((dx * dx + dy * dy) / (width / 2 + 1)) % 96;
            const bool edge = ((x / 97) + (y / 61)) % 5 == 0;
            const char r = clamp(x * 200 / width + shade / 2 + grain + (edge ? 40 : 0));
            const char g = clamp(y * 180 / height + 30 - shade / 3 + grain);
            const char b = clamp(((x * 3) ^ y) % 128 + 60 + grain - (edge ? 30 : 0));
            if (gray) {
                auto u = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); };
                ppm[at++] = static_cast<char>((77 * u(r) + 150 * u(g) + 29 * u(b)) >> 8);
            } else {
                ppm[at++] = r;
                ppm[at++] = g;
                ppm[at++] = b;
            }
        }
    }
    return ppm;
}

}  // namespace

// Writes the pages into the folder; false when one could not be written.
bool WriteSite(const std::string& folder, ebook::bench::SiteShape shape) {
    bool ok = true;
    ebook::bench::MakeSite(shape, [&](const std::string& name, const std::string& html) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(html.data(), static_cast<std::streamsize>(html.size()));
        ok = ok && out.good();
    });
    return ok;
}

int main(int argc, char** argv) {
    const std::string kind = argc >= 3 ? argv[1] : "";
    const std::string shape = argc == 4 ? argv[3] : "";
    std::string bytes;
    if (kind == "site" && (shape == "linked" || shape == "onepage")) {
        return WriteSite(argv[2], shape == "linked" ? ebook::bench::SiteShape::kLinkedPages
                                                    : ebook::bench::SiteShape::kOnePage)
                   ? 0
                   : 1;
    } else if (kind == "html" && argc == 3) {
        bytes = HtmlPage();
    } else if ((kind == "photo" || kind == "gray") && argc == 5) {
        const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        if (width <= 0 || height <= 0) return 2;
        bytes = Photo(width, height, kind == "gray");
    } else {
        std::fprintf(stderr,
                     "usage: ebook_bench_input html OUTPUT\n       ebook_bench_input photo|gray OUTPUT WIDTH HEIGHT\n"
                     "       ebook_bench_input site FOLDER linked|onepage\n");
        return 2;
    }
    if (bytes.empty()) return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
