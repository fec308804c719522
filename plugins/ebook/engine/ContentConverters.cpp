/*
 * Binds the built-in converters into one shared table and hands the HTML conversion its linked
 * files through a one-entry cache.
 */
#include "ContentConverters.h"

#include "ConvertHtml.h"
#include "HtmlElements.h"
#include "ImageConversion.h"
#include "LinkedPaths.h"

namespace ebook {

HostFile* OpenLinkedDocument(LinkedDocumentCache& cache, const char* path, int) {
    if (!cache.cached && IsOpenableLinkedPath(path, cache.request->sourcePath))
        cache.cached = cache.request->host->open(cache.request->host->userData, path, kOpenRead);
    return cache.cached;
}

void CloseLinkedDocument(LinkedDocumentCache& cache, HostFile* file) {
    // The source is only lent here, and its opener closes it. With cached cleared, the next open
    // goes by path.
    if (file && file != cache.source) cache.request->host->close(cache.request->host->userData, file);
    cache.cached = nullptr;
}

const ContentConverters& BuiltInConverters() {
    static const ContentConverters converters = {&SniffHtmlFile, &ConvertHtml, &ConvertImageFile};
    return converters;
}

}  // namespace ebook
