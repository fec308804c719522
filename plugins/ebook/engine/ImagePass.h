#pragma once
// The image pass of an HTML conversion: after all text is converted, image
// references in the object stream that name the same URL are merged, each
// image is converted once and its bitmap appended to the object stream,
// from where the image records are written.
#include <cstdint>

#include "ContentConverters.h"
#include "HostIo.h"
#include "PixelStore.h"

namespace ebook {

constexpr std::uint32_t kObjectEntrySize = 44;
constexpr std::uint32_t kObjectImageReference = 3;
constexpr std::uint32_t kObjectImageBitmap = 4;
constexpr std::int32_t kMaxImages = 16000;
constexpr std::uint32_t kMaxImageUrl = 2047;

// What the pass needs of the document builder, which owns the object
// stream and the image counter.
struct ImagePassTarget {
    HostFile* objectStream = nullptr;
    std::uint32_t objectStreamEnd = 0;
    std::int32_t firstImageReference = -1;
    std::int32_t lastImageReference = -1;
    std::uint32_t imageReferences = 0;
    std::int32_t firstBitmapObject = -1;
    std::int32_t imagesNumbered = 0;
    // Set by the builder when the host asked to cancel.
    std::int32_t cancelValue = 0;
};

// URL kinds that are never fetched, and the site test.
enum ImageUrlKind : int { kUrlMailto = 6, kUrlJavascript = 7, kUrlLeafton = 8, kUrlFtp = 9 };

struct ImagePassServices {
    int (*classifyUrl)(const char* url);
    bool (*isSameSite)(const char* url, const char* siteKey);
    // Opens a referenced image like a linked document; null when it cannot.
    HostFile* (*open)(void* user, const char* url);
    void (*close)(void* user, HostFile* file);
    void* user;
};

struct ImagePassSettings {
    const OptionBlock* options;
    const char* startSiteKey;
    ImagePassServices services;
};

// The next image number, or -1 once 16000 images were numbered.
std::int32_t NextImageNumber(ImagePassTarget& target);

// 0 done, 1 cancelled, 2 failed.
int ConvertImageReferences(const ImagePassSettings& settings, ImagePassTarget& target, const HostIoTable& host);

// One referenced image, open on `stream`; 0 only when the object stream
// could not be written (an image that cannot be used is left out).
int ConvertImage(const ImagePassSettings& settings, ImagePassTarget& target, const HostIoTable& host,
                 HostFile* stream, std::uint32_t referenceOffset);

int StoreImageBitmap(ImagePassTarget& target, const HostIoTable& host, PixelStore& store,
                     std::uint32_t referenceOffset);

// Registers one record per bitmap object: 02 01 and the bitmap. 1 or 0.
int WriteImageRecords(const ImagePassTarget& target, const HostIoTable& host, HostFile* recordDataStream,
                      HostFile* recordOffsetStream, std::uint32_t& imageRecords);

}  // namespace ebook
