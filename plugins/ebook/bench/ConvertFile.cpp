// Converts one file into a book with the default settings, so that the whole
// process can be timed beside another tool run on the same file. Files are
// the operating system's, read and written unbuffered as the plug-in's own
// host does on Windows; the book's dates are fixed.
//   ebook_convert_file SOURCE DESTINATION
#include <cstdio>

#include "ConvertDocument.h"
#include "PosixHost.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ebook_convert_file SOURCE DESTINATION\n");
        return 2;
    }
    ebook::bench::PosixHost host;
    ebook::ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = argv[1];
    request.destinationPath = argv[2];
    const int result = ebook::ConvertDocument(request, host.Environment());
    if (result != 0) std::fprintf(stderr, "conversion result %d\n", result);
    return result == 0 ? 0 : 1;
}
