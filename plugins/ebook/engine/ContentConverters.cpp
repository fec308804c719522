#include "ContentConverters.h"

#include "LinkedPaths.h"
#include "SourceKind.h"

namespace ebook {

HostFile* OpenLinkedDocument(LinkedDocumentCache& cache, const char* path, int) {
    if (!cache.cached && IsOpenableLinkedPath(path, cache.request->sourcePath))
        cache.cached = cache.request->host->open(cache.request->host->userData, path, kOpenRead);
    return cache.cached;
}

void CloseLinkedDocument(LinkedDocumentCache& cache, HostFile* file) {
    if (file && file != cache.source) cache.request->host->close(cache.request->host->userData, file);
    cache.cached = nullptr;
}

const ContentConverters& BuiltInConverters() {
    // The HTML and image conversions are not part of this engine yet.
    static const ContentConverters converters = {&LooksLikeHtml, nullptr, nullptr};
    return converters;
}

}  // namespace ebook
