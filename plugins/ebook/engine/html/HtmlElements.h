#pragma once
// The HTML grammar: the main loop over text runs and tags (what each
// element does is in the *Elements.cpp files beside it, one per family);
// and the two small services the engine uses before converting: whether a
// file is HTML, and the title that names the database.
#include <cstddef>

#include "DocumentBuilder.h"

namespace ebook {

// Converts the builder's current document; 1.
int ParseHtml(DocumentBuilder& b);
// 1 when the document was read to its end; 0 only when the style stack
// cannot be reset.
int ParseHtmlBody(DocumentBuilder& b);
// A linked document that is not HTML; 1.
int ConvertLinkedPlainText(DocumentBuilder& b);
// Reads from the current input position; the caller rewinds afterwards.
bool IsHtml(DocumentBuilder& b, const char* path);
bool IsHtmlFile(const HostIoTable& host, const char* path, HostFile* input);
// IsHtmlFile that tells a failed read apart: an HtmlSniff.
int SniffHtmlFile(const HostIoTable& host, const char* path, HostFile* input);
// 1 with the title (empty when the head ended without one), else 0.
int FindTitle(DocumentBuilder& b, char* name, std::size_t max);
// `name` holds max characters and a NUL.
int GetHtmlTitle(const HostIoTable& host, const char* path, char* name, std::size_t max);

}  // namespace ebook
