#pragma once
// The conversions of HTML and image sources, which ConvertDocument reaches
// through this table. An entry left null means the engine was built without
// that conversion, and such a source is refused as unsupported rather than
// converted as something it is not.
#include <cstdint>

#include "ConversionRequest.h"
#include "DatabaseWriter.h"
#include "HtmlConversion.h"
#include "ImageType.h"

namespace ebook {

struct ContentConverters {
    // Whether the open source holds HTML (an HtmlSniff); reads from its
    // start. A failed read is no answer: the source would otherwise be
    // converted as something else and reported as a success.
    int (*isHtmlFile)(const HostIoTable& host, const char* path, HostFile* source);
    // kHtmlDone, kHtmlCancelled or kHtmlFailed.
    int (*convertHtml)(HtmlConversionContext& context, const char* sourcePath);
    // Writes a complete image-only database dated by the clock; an
    // ImageFileResult, 0 on failure.
    int (*convertImageFile)(const HostIoTable& host, HostFile* source, const char* databaseName,
                            const OptionBlock& options, HostFile* scratch, HostFile* destination, PalmClock clock);
};

// The first open yields the already open source, whatever path it names;
// every later open opens its path anew, when the path is one a link may
// open (IsOpenableLinkedPath), and otherwise gives null as for a missing
// file. The depth of the linked document does not change how it is opened.
HostFile* OpenLinkedDocument(LinkedDocumentCache& cache, const char* path, int depth);
void CloseLinkedDocument(LinkedDocumentCache& cache, HostFile* file);

// The conversions built into this engine.
const ContentConverters& BuiltInConverters();

}  // namespace ebook
