#include "ContentConverters.h"

#include "ConvertHtml.h"
#include "HtmlElements.h"

namespace ebook {

HostFile* OpenLinkedDocument(LinkedDocumentCache& cache, const char* path, int) {
    if (!cache.cached) cache.cached = cache.request->host->open(cache.request->host->userData, path, kOpenRead);
    return cache.cached;
}

void CloseLinkedDocument(LinkedDocumentCache& cache, HostFile* file) {
    if (file && file != cache.source) cache.request->host->close(cache.request->host->userData, file);
    cache.cached = nullptr;
}

const ContentConverters& BuiltInConverters() {
    // The image conversion is not part of this engine yet.
    static const ContentConverters converters = {&SniffHtmlFile, &ConvertHtml, nullptr};
    return converters;
}

}  // namespace ebook
