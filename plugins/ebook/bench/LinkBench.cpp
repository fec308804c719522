// A generated site of 2,000 linked pages (5 KB of text, 10 links with
// fragments and 20 anchors each) through ConvertDocument on the in-memory
// host, beside the same text as one page without markup for its anchors
// and links, and as one page that keeps every anchor and link (each link
// then leads into the page).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "ConvertDocument.h"
#include "TestHost.h"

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

struct Site {
    ebook::test::TestHost host;
    std::size_t bytes = 0;
};

enum class Shape { kLinkedPages, kOnePage, kOnePageWithLinks };

// Each page: 20 paragraphs of prose, each opened by an anchor; half of them
// end in a link. As one page, the same prose and link words, without the
// anchors' and links' markup or with them named after their pages.
void Build(Site& site, Shape shape) {
    const bool linked = shape == Shape::kLinkedPages;
    std::uint32_t state = 3;
    std::string whole;
    for (int page = 0; page < kPages; ++page) {
        std::string pageHtml;
        std::string& html = linked ? pageHtml : whole;
        const std::string pageName = linked ? std::string() : std::string("p").append(std::to_string(page));
        for (int k = 0; k < kAnchors; ++k) {
            const std::string prose = Prose(5 * 1024 / kAnchors, state);
            const bool linkHere = k % (kAnchors / kLinks) == 0;
            if (shape == Shape::kOnePage) {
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
            site.bytes += html.size();
            site.host.PutFile("M:\\site\\p" + std::to_string(page) + ".htm", ebook::test::Bytes(html.begin(), html.end()));
        }
    }
    if (!linked) {
        site.bytes = whole.size();
        site.host.PutFile("M:\\site\\p0.htm", ebook::test::Bytes(whole.begin(), whole.end()));
    }
}

void ConvertSite(benchmark::State& state, Shape shape) {
    Site site;
    Build(site, shape);
    ebook::ConversionRequest request;
    request.host = &site.host.table();
    request.sourcePath = "M:\\site\\p0.htm";
    request.destinationPath = "mem:book.pdb";
    request.options.maxLinkDepth = -1;
    std::strcpy(request.databaseName, "Site");
    for (auto _ : state) {
        if (ebook::ConvertDocument(request, site.host.Environment()) != ebook::kEngineSuccess)
            state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * site.bytes));
    // On the plug-in's own host each of these is a call into the system.
    const auto& calls = site.host.calls;
    const double hostCalls = calls.open + calls.temporaryFile + calls.read + calls.write + calls.seek;
    state.counters["host_calls"] = benchmark::Counter(hostCalls, benchmark::Counter::kAvgIterations);
}

void LinkedSite(benchmark::State& state) { ConvertSite(state, Shape::kLinkedPages); }
void OnePage(benchmark::State& state) { ConvertSite(state, Shape::kOnePage); }
void OnePageWithLinks(benchmark::State& state) { ConvertSite(state, Shape::kOnePageWithLinks); }

}  // namespace

BENCHMARK(LinkedSite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePageWithLinks)->Unit(benchmark::kMillisecond)->Iterations(3);
