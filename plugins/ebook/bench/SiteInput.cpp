#include "SiteInput.h"

#include <cstdint>

namespace ebook::bench {
namespace {

constexpr int kPages = 2000;
constexpr int kAnchors = 20;
constexpr int kLinks = 10;

std::string Prose(std::size_t length, std::uint32_t& state) {
    static const char* kWords[] = {"the",  "handheld", "reads", "a",     "book",  "of",    "many",
                                   "pages", "while",   "its",   "owner", "waits", "train", "every"};
    std::string text;
    while (text.size() < length) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
        text += ' ';
    }
    return text;
}

}  // namespace

// Each page: 20 paragraphs of prose, each opened by an anchor; half of them
// end in a link. As one page, the same prose and link words, without the
// anchors' and links' markup or with them named after their pages. Gives
// the bytes of all pages.
std::size_t MakeSite(SiteShape shape, const PutPage& put) {
    const bool linked = shape == SiteShape::kLinkedPages;
    std::uint32_t state = 3;
    std::string whole;
    std::size_t bytes = 0;
    for (int page = 0; page < kPages; ++page) {
        std::string pageHtml;
        std::string& html = linked ? pageHtml : whole;
        const std::string pageName = linked ? std::string() : std::string("p").append(std::to_string(page));
        for (int k = 0; k < kAnchors; ++k) {
            const std::string prose = Prose(5 * 1024 / kAnchors, state);
            const bool linkHere = k % (kAnchors / kLinks) == 0;
            if (shape == SiteShape::kOnePage) {
                // The link's word stays, as plain text.
                whole.append("<P>").append(prose).append(linkHere ? "more" : "");
                if (linkHere) state = state * 1103515245u + 12345u;
                continue;
            }
            html.append("<P><A NAME=").append(pageName).append("a").append(std::to_string(k)).append(">");
            html.append(prose, 0, 8).append("</A>").append(prose, 8);
            if (linkHere) {
                // The next page always, so every page is reached; the others at random.
                state = state * 1103515245u + 12345u;
                const int target = k == 0 ? (page + 1) % kPages : static_cast<int>((state >> 8) % kPages);
                const std::string anchor = std::string("a").append(std::to_string((state >> 4) % kAnchors));
                if (linked)
                    html.append("<A HREF=p").append(std::to_string(target)).append(".htm#").append(anchor);
                else
                    html.append("<A HREF=#p").append(std::to_string(target)).append(anchor);
                html.append(">more</A>");
            }
        }
        if (linked) {
            bytes += html.size();
            put(std::string("p").append(std::to_string(page)).append(".htm"), html);
        }
    }
    if (!linked) put("p0.htm", whole);
    return linked ? bytes : whole.size();
}

}  // namespace ebook::bench
