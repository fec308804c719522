#pragma once
// What the HTML conversion is given and answers: its results, the answers
// of the HTML test, and the context through which it opens the documents a
// page links to and fills the extra-record streams.
#include <cstddef>

#include "ConversionRequest.h"
#include "RecordGroupCounts.h"

namespace ebook {

// Results of ConvertHtml.
enum HtmlResult : int { kHtmlDone = 0, kHtmlCancelled = 1, kHtmlFailed = 2 };

// Answers of the HTML test.
enum HtmlSniff : int { kSniffFailed = -1, kNotHtml = 0, kIsHtml = 1 };

// What the engine offers the HTML conversion: linked documents are opened
// and closed through it, and it fills the extra-record streams and counts.
struct LinkedDocumentCache {
    const ConversionRequest* request;
    HostFile* source;
    HostFile* cached;
};

// What the link stream and the work list of a conversion hold in memory
// before they go to the host's files: a site of a few thousand pages stays
// within it.
constexpr std::size_t kLinkStreamMemory = 8 * 1024 * 1024;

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
    std::size_t linkStreamMemory = kLinkStreamMemory;
};

}  // namespace ebook
