// ebook_book_runner SOURCE DESTINATION.pdb: one whole conversion of a file
// to a book by the portable engine through the test host, for timing beside
// other programs. The source is read and the book written with plain stdio;
// the engine sees them as the host's memory files.
#include <cstdio>
#include <string>

#include "ConvertDocument.h"
#include "RunnerFiles.h"
#include "TestHost.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ebook_book_runner SOURCE DESTINATION.pdb\n");
        return 2;
    }
    ebook::test::TestHost host;
    // The engine tells text from HTML by the source's extension and content.
    const std::string source = "mem:" + ebook::bench::BaseName(argv[1]);
    if (!ebook::bench::LoadIntoHost(host, argv[1], source)) return 1;
    ebook::ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = source.c_str();
    request.destinationPath = "mem:book.pdb";
    std::snprintf(request.databaseName, sizeof request.databaseName, "%s", "Bench");
    const int result = ebook::ConvertDocument(request, host.Environment());
    if (result != ebook::kEngineSuccess) {
        std::fprintf(stderr, "conversion failed: %d\n", result);
        return 1;
    }
    return ebook::bench::SaveFromHost(host, "mem:book.pdb", argv[2]) ? 0 : 1;
}
