// Converts every file named on the command line with a few settings and
// prints one line per conversion. All the files lie side by side in one
// folder of the host, so a page reaches the images and pages it names by
// their file names: the result, the book's size and a hash of
// its bytes. Two runs of different builds print the same lines exactly when
// every book came out byte for byte the same, which is what a change meant
// to keep the output (a move, a faster routine) must show.
//   ebook_output_digest FILE...
#include <cinttypes>
#include <cstdio>
#include <string>

#include "TestHost.h"

namespace {

using ebook::test::Bytes;

std::uint64_t Fnv1a(const Bytes& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

struct Setting {
    const char* name;
    const char* extension;
    void (*apply)(ebook::OptionBlock& options);
};

const Setting kSettings[] = {
    {"defaults", ".htm", [](ebook::OptionBlock&) {}},
    {"images-links", ".htm",
     [](ebook::OptionBlock& o) {
         o.includeImages = 1;
         o.offSiteLinks = 1;
         o.maxLinkDepth = 5;
         o.unresolvedLinkDetail = 2;
     }},
    {"images-unscaled", ".htm",
     [](ebook::OptionBlock& o) {
         o.includeImages = 1;
         o.scaleImages = 0;
         o.dither = 0;
         o.improveContrast = 0;
     }},
    {"plain-text", ".txt",
     [](ebook::OptionBlock& o) {
         o.plainText = 1;
         o.removeLF = 1;
         o.singleBreakSpaces = 1;
         o.tabSpaces = 4;
         o.softPageBounds = 1;
     }},
};

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const Bytes input = ebook::test::ReadDiskFile(argv[i]);
        for (const Setting& setting : kSettings) {
            ebook::test::TestHost host;
            for (int j = 1; j < argc; ++j)
                host.PutFile("M:\\site\\" + BaseName(argv[j]), ebook::test::ReadDiskFile(argv[j]));
            const std::string source = std::string("M:\\site\\source") + setting.extension;
            host.PutFile(source, input);
            ebook::ConversionRequest request;
            request.host = &host.table();
            request.sourcePath = source.c_str();
            request.destinationPath = "mem:out";
            setting.apply(request.options);
            const int result = ebook::ConvertDocument(request, host.Environment());
            const Bytes book = host.Exists("mem:out") ? host.File("mem:out") : Bytes{};
            std::printf("%s %s result=%d size=%zu hash=%016" PRIx64 "\n", argv[i], setting.name, result,
                        book.size(), Fnv1a(book));
        }
    }
    return 0;
}
