// The generated site of 2,000 linked pages through ConvertDocument, beside
// the same text as one page, with and without the markup of its anchors and
// links (SiteInput.h). Each is converted on the in-memory host and, with
// "OnDisk", on the system's own files, where every host call costs what it
// costs the plug-in.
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
#include "SiteInput.h"
#include "TestHost.h"

namespace {

// Converts the site from its first page, as often as the bench asks, and
// counts per conversion the host's calls (on the plug-in's own host each is
// a call into the system) and the page faults (memory met the first time).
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

void InMemory(benchmark::State& state, ebook::bench::SiteShape shape) {
    ebook::test::TestHost host;
    const std::size_t bytes = ebook::bench::MakeSite(shape, [&](const std::string& name, const std::string& html) {
        host.PutFile("M:\\site\\" + name, ebook::test::Bytes(html.begin(), html.end()));
    });
    ConvertSite(state, host.table(), host.Environment(), "mem:book.pdb", bytes, [&] {
        const ebook::test::CallCounts& c = host.calls;
        return static_cast<double>(c.open + c.temporaryFile + c.read + c.write + c.seek);
    });
}

// The pages are files of a new folder under the system's temporary folder,
// removed afterwards.
void OnDisk(benchmark::State& state, ebook::bench::SiteShape shape) {
    char folder[] = "/tmp/ebook-site-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no folder for the pages");
        return;
    }
    std::vector<std::string> files;
    const std::size_t bytes = ebook::bench::MakeSite(shape, [&](const std::string& name, const std::string& html) {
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

void LinkedSite(benchmark::State& state) { InMemory(state, ebook::bench::SiteShape::kLinkedPages); }
void OnePage(benchmark::State& state) { InMemory(state, ebook::bench::SiteShape::kOnePage); }
void OnePageWithLinks(benchmark::State& state) { InMemory(state, ebook::bench::SiteShape::kOnePageWithLinks); }
void LinkedSiteOnDisk(benchmark::State& state) { OnDisk(state, ebook::bench::SiteShape::kLinkedPages); }
void OnePageOnDisk(benchmark::State& state) { OnDisk(state, ebook::bench::SiteShape::kOnePage); }
void OnePageWithLinksOnDisk(benchmark::State& state) { OnDisk(state, ebook::bench::SiteShape::kOnePageWithLinks); }

}  // namespace

BENCHMARK(LinkedSite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePageWithLinks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LinkedSiteOnDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePageOnDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnePageWithLinksOnDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
