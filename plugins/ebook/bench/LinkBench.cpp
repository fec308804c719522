// A generated site of 2,000 linked pages (5 KB of text, 10 links with
// fragments and 20 anchors each) through ConvertDocument, beside the same
// text as one page without markup for its anchors and links, and as one
// page that keeps every anchor and link (each link then leads into the
// page). Each is converted on the in-memory host and, with "OnDisk", on the
// system's own files, where every host call costs what it costs the
// plug-in.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ConvertDocument.h"
#include "PosixHost.h"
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

enum class Shape { kLinkedPages, kOnePage, kOnePageWithLinks };

// Receives each page's name ("p0.htm", ...) and text.
using PutPage = std::function<void(const std::string& name, const std::string& html)>;

// Each page: 20 paragraphs of prose, each opened by an anchor; half of them
// end in a link. As one page, the same prose and link words, without the
// anchors' and links' markup or with them named after their pages. Gives
// the bytes of all pages.
std::size_t Build(Shape shape, const PutPage& put) {
    const bool linked = shape == Shape::kLinkedPages;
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
            bytes += html.size();
            put(std::string("p").append(std::to_string(page)).append(".htm"), html);
        }
    }
    if (!linked) put("p0.htm", whole);
    return linked ? bytes : whole.size();
}

// Converts the site from its first page, as often as the bench asks, and
// counts the host's calls per conversion: on the plug-in's own host each is
// a call into the system.
void ConvertSite(benchmark::State& state, const ebook::HostIoTable& host, const ebook::EngineEnvironment& environment,
                 const char* destination, std::size_t bytes, const std::function<double()>& hostCalls) {
    ebook::ConversionRequest request;
    request.host = &host;
    request.sourcePath = "M:\\site\\p0.htm";
    request.destinationPath = destination;
    request.options.maxLinkDepth = -1;
    std::strcpy(request.databaseName, "Site");
    const double callsBefore = hostCalls();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long faultsBefore = usage.ru_minflt;
    for (auto _ : state) {
        if (ebook::ConvertDocument(request, environment) != ebook::kEngineSuccess)
            state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["host_calls"] = benchmark::Counter(hostCalls() - callsBefore, benchmark::Counter::kAvgIterations);
    getrusage(RUSAGE_SELF, &usage);
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(usage.ru_minflt - faultsBefore), benchmark::Counter::kAvgIterations);
}

void InMemory(benchmark::State& state, Shape shape) {
    ebook::test::TestHost host;
    const std::size_t bytes = Build(shape, [&](const std::string& name, const std::string& html) {
        host.PutFile("M:\\site\\" + name, ebook::test::Bytes(html.begin(), html.end()));
    });
    ConvertSite(state, host.table(), host.Environment(), "mem:book.pdb", bytes, [&] {
        const ebook::test::CallCounts& c = host.calls;
        return static_cast<double>(c.open + c.temporaryFile + c.read + c.write + c.seek);
    });
}

// The pages are files of a new folder under the system's temporary folder,
// removed afterwards.
void OnDisk(benchmark::State& state, Shape shape) {
    char folder[] = "/tmp/ebook-site-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no folder for the pages");
        return;
    }
    std::vector<std::string> files;
    const std::size_t bytes = Build(shape, [&](const std::string& name, const std::string& html) {
        files.push_back(std::string(folder) + "/" + name);
        std::ofstream(files.back(), std::ios::binary) << html;
    });
    files.push_back(std::string(folder) + "/book.pdb");
    ebook::bench::PosixHost host("M:\\site\\", folder);
    ConvertSite(state, host.table(), host.Environment(), "M:\\site\\book.pdb", bytes,
                [&] { return static_cast<double>(host.calls()); });
    for (const std::string& file : files) std::remove(file.c_str());
    rmdir(folder);
}

void LinkedSite(benchmark::State& state) { InMemory(state, Shape::kLinkedPages); }
void OnePage(benchmark::State& state) { InMemory(state, Shape::kOnePage); }
void OnePageWithLinks(benchmark::State& state) { InMemory(state, Shape::kOnePageWithLinks); }
void LinkedSiteOnDisk(benchmark::State& state) { OnDisk(state, Shape::kLinkedPages); }
void OnePageOnDisk(benchmark::State& state) { OnDisk(state, Shape::kOnePage); }
void OnePageWithLinksOnDisk(benchmark::State& state) { OnDisk(state, Shape::kOnePageWithLinks); }

}  // namespace

BENCHMARK(LinkedSite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePageWithLinks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LinkedSiteOnDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePageOnDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePageWithLinksOnDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
