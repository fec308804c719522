#pragma once
// The image side of an HTML conversion: linked image documents, and the
// image pass that runs after all text is converted, in which image
// references naming the same URL are merged, each image is converted once
// and its bitmap appended to the object stream, from where the image
// records are written.
#include <cstdint>

#include "HtmlConversion.h"
#include "DocumentBuilder.h"
#include "ExtraRecords.h"
#include "PixelStore.h"
#include "Url.h"

namespace ebook {

constexpr std::uint16_t kMaxImages = 16000;
constexpr std::uint32_t kMaxImageUrl = 2047;

// The next image number, or -1 once 16000 images were numbered.
std::int32_t NextImageNumber(DocumentBuilder& b);

// A linked document that is an image: a page holding one image reference
// to its own URL (b.documentUrl). An HtmlResult.
int AddImageDocument(HtmlConversionContext& context, DocumentBuilder& b, HostFile* file);

// An IMG element's image while IncludeImages is on: the image begins a
// line and a line break follows it. False when SRC cannot be resolved, so
// that the element ends there.
bool AddImageReference(DocumentBuilder& b, const char* src, int alignment, int border);

// The image pass: kHtmlDone, kHtmlCancelled or kHtmlFailed. Only images on
// the source's site are converted (unless off-site links are allowed).
int ConvertImageReferences(HtmlConversionContext& context, DocumentBuilder& b);

// One referenced image, open on `stream`; false only when the object
// stream could not be written (an image that cannot be used is left out).
// Long image work repeats the percentage to ask the host whether to go on;
// a cancel is left in the builder's progress result.
bool ConvertImage(DocumentBuilder& b, HostFile* stream, std::uint32_t referenceOffset, std::int32_t percent);
bool StoreImageBitmap(DocumentBuilder& b, PixelStore& store, std::uint32_t referenceOffset);

// One record per bitmap object: 02 01 and the bitmap.
bool WriteImageRecords(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts);

}  // namespace ebook
