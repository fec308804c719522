#pragma once
// The entries of the style and object streams: the HTML conversion writes
// them as it goes, and the extra-record writers read them back.
#include <cstddef>
#include <cstdint>

#include "TextStyle.h"

namespace ebook {

constexpr std::size_t kStyleEntrySize = 60;
constexpr std::size_t kObjectEntrySize = 44;

enum ObjectKind : std::uint32_t { kObjectRule = 1, kObjectDocumentEnd = 2, kObjectImageRef = 3, kObjectBitmap = 4 };

// One entry of the object stream, decoded; which fields count depends on
// the kind (see EncodeObject).
struct DocumentObject {
    std::uint32_t textOffset = 0;
    std::uint32_t kind = 0;
    std::int32_t alignment = 0;   // rule: 0 centre, 1 right, 2 left; image: 0 left, 1 right, 2 centre
    std::int32_t noShade = 0;     // rule
    std::int32_t size = 0;        // rule, pixels
    std::int32_t ruleWidth = 0;   // rule: pixels, or minus a percentage
    std::int32_t border = 0;      // image reference
    std::uint32_t sourceLength = 0;    // image reference: the URL after the entry
    std::uint32_t bitmapPosition = 0;  // image reference: its bitmap object's data
    std::uint32_t byteCount = 0;       // image reference and bitmap
    std::uint16_t width = 0, height = 0, imageNumber = 0;
    std::int32_t firstReference = -1;  // image reference: first one of the same URL
};

void EncodeObject(const DocumentObject& object, std::uint8_t out[kObjectEntrySize]);
DocumentObject DecodeObject(const std::uint8_t in[kObjectEntrySize]);
void EncodeStyleEntry(std::uint32_t textOffset, const TextStyle& style, std::uint8_t out[kStyleEntrySize]);
TextStyle DecodeStyle(const std::uint8_t in[kStyleEntrySize - 4]);

}  // namespace ebook
