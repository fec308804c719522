// A generated site of 2,000 linked pages (5 KB of text, 10 links with
// fragments and 20 anchors each) through ConvertDocument on the in-memory
// host, beside the same text as one page without links.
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

// Each page: 20 paragraphs of prose, each opened by an anchor; half of them
// end in a link. With links off, the same prose as one page.
void Build(Site& site, bool linked) {
    std::uint32_t state = 3;
    std::string whole;
    for (int page = 0; page < kPages; ++page) {
        std::string html;
        for (int k = 0; k < kAnchors; ++k) {
            const std::string prose = Prose(5 * 1024 / kAnchors, state);
            if (!linked) {
                whole += "<P>" + prose;
                continue;
            }
            html += "<P><A NAME=a" + std::to_string(k) + ">" + prose.substr(0, 8) + "</A>" + prose.substr(8);
            if (k % (kAnchors / kLinks) == 0) {
                // The next page always, so every page is reached; the others at random.
                state = state * 1103515245u + 12345u;
                const int target = k == 0 ? (page + 1) % kPages : static_cast<int>((state >> 8) % kPages);
                html += "<A HREF=p" + std::to_string(target) + ".htm#a" + std::to_string((state >> 4) % kAnchors) +
                        ">more</A>";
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

void ConvertSite(benchmark::State& state, bool linked) {
    Site site;
    Build(site, linked);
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
}

void LinkedSite(benchmark::State& state) { ConvertSite(state, true); }
void OnePage(benchmark::State& state) { ConvertSite(state, false); }

}  // namespace

BENCHMARK(LinkedSite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePage)->Unit(benchmark::kMillisecond)->Iterations(3);
