#pragma once
// The conversions of HTML and image sources, which ConvertDocument reaches
// through this table. An entry left null means the engine was built without
// that conversion, and such a source is refused as unsupported rather than
// converted as something it is not.
#include <cstdint>

#include "ConversionRequest.h"
#include "DatabaseWriter.h"
#include "RecordGroupCounts.h"

namespace ebook {

struct HtmlConversionContext;

// Results of ConvertHtml.
enum HtmlResult : int { kHtmlDone = 0, kHtmlCancelled = 1, kHtmlFailed = 2 };

// Image kinds of SniffImageType.
enum ImageType : int { kImageNone = 0, kImageBmp = 1, kImageGif = 2, kImageJfif = 3 };

// Answers of the HTML test.
enum HtmlSniff : int { kSniffFailed = -1, kNotHtml = 0, kIsHtml = 1 };

struct ContentConverters {
    // Whether the open source holds HTML (an HtmlSniff); reads from its
    // start. A failed read is no answer: the source would otherwise be
    // converted as something else and reported as a success.
    int (*isHtmlFile)(const HostIoTable& host, const char* path, HostFile* source);
    // kHtmlDone, kHtmlCancelled or kHtmlFailed.
    int (*convertHtml)(HtmlConversionContext& context, const char* sourcePath);
    // Writes a complete image-only database dated by the clock; non-zero on
    // success.
    int (*convertImageFile)(const HostIoTable& host, HostFile* source, const char* databaseName,
                            const OptionBlock& options, HostFile* scratch, HostFile* destination, PalmClock clock);
};

// What the engine offers the HTML conversion: linked documents are opened
// and closed through it, and it fills the extra-record streams and counts.
struct LinkedDocumentCache {
    const ConversionRequest* request;
    HostFile* source;
    HostFile* cached;
};

struct HtmlConversionContext {
    HostFile* (*openDocument)(LinkedDocumentCache& cache, const char* path, int depth);
    void (*closeDocument)(LinkedDocumentCache& cache, HostFile* file);
    LinkedDocumentCache documents;
    const HostIoTable* host;
    HostFile* textStream;
    HostFile* recordDataStream;
    HostFile* recordOffsetStream;
    OptionBlock options;
    RecordGroupCounts counts;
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
