// Converts one file into a book with the default settings, so that the whole
// process can be timed beside another tool run on the same file. Files are
// the operating system's, read and written unbuffered as the plug-in's own
// host does on Windows; the book's dates are fixed.
//   ebook_convert_file SOURCE DESTINATION
//   ebook_convert_file --site FOLDER DESTINATION
//   ebook_convert_file --scratch SOURCE DESTINATION
// With --site, FOLDER's "p0.htm" and every page it links to, at any depth:
// the folder stands for a drive's folder, as the engine's paths are written.
// With --scratch, the bytes written to temporary files and the size the
// largest one reached are printed on standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "ConvertDocument.h"
#include "PosixHost.h"

int main(int argc, char** argv) {
    const bool site = argc == 4 && std::strcmp(argv[1], "--site") == 0;
    const bool scratch = argc == 4 && std::strcmp(argv[1], "--scratch") == 0;
    if (argc != 3 && !site && !scratch) {
        std::fprintf(stderr, "usage: ebook_convert_file SOURCE DESTINATION\n"
                             "       ebook_convert_file --site FOLDER DESTINATION\n"
                             "       ebook_convert_file --scratch SOURCE DESTINATION\n");
        return 2;
    }
    const char* const kSiteFolder = "M:\\site\\";
    ebook::bench::PosixHost host = site ? ebook::bench::PosixHost(kSiteFolder, argv[2]) : ebook::bench::PosixHost();
    ebook::ConversionRequest request;
    request.host = &host.table();
    const std::string sitePage = std::string(kSiteFolder) + "p0.htm";
    request.sourcePath = site ? sitePage.c_str() : argv[argc - 2];
    request.destinationPath = argv[argc - 1];
    if (site) request.options.maxLinkDepth = -1;
    const int result = ebook::ConvertDocument(request, host.Environment());
    if (result != 0) std::fprintf(stderr, "conversion result %d\n", result);
    if (scratch)
        std::fprintf(stderr, "scratch: %lld bytes written, %lld bytes reached\n", host.scratchWritten(),
                     host.scratchReached());
    return result == 0 ? 0 : 1;
}
