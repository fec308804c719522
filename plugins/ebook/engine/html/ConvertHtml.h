#pragma once
// The HTML conversion: the source (and, through the hyperlink steps, the
// documents it links to) into the text stream and the extra records.
#include <cstdint>

#include "HtmlConversion.h"
#include "DocumentBuilder.h"

namespace ebook {

// kHtmlDone, kHtmlCancelled or kHtmlFailed.
int ConvertHtml(HtmlConversionContext& context, const char* sourcePath);

// The builder's progress function: stage 9 with the percentage; nonzero
// (cancel) when the host answers 0. `user` is the HostIoTable.
int ReportHtmlProgress(void* user, std::int32_t percent);

// Converts one open document as the work list's entry `entry` at `depth`:
// stage 7, the unsupported-binary test, BeginDocument, then an image
// (through the addImageDocument step), HTML or plain text, and stage 9 at
// 100 %. The document is closed in every case. kHtmlDone also when the
// document was skipped (`converted` false); kHtmlCancelled; kHtmlFailed.
int ConvertOneDocument(HtmlConversionContext& context, DocumentBuilder& b, const char* url, std::uint16_t depth,
                       HostFile* document, std::int32_t entry, bool& converted);

}  // namespace ebook
