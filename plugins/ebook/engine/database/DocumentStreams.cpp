/*
 * Converts document objects and text styles to and from fixed-size little-endian stream entries,
 * 44 bytes for an object and 60 for a style. Encoder and decoder have to agree on every offset.
 * The style pair walks one shared list of member pointers, so its order cannot drift apart,
 * whereas the object offsets are spelled out on both sides and must be changed together.
 */
#include "DocumentStreams.h"

#include <bit>
#include <cstring>

#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

// A page changes style every few words, so its style entries are made and
// read by the hundred thousand: on a little-endian machine each field is one
// copy rather than four byte stores.
void PutU32LE(std::uint8_t* at, std::uint32_t value) {
    // memcpy also allows an unaligned address, which matters because styles are decoded in place
    // from a stream block. Both branches produce the same bytes.
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(at, &value, sizeof value);
    else
        palmdb::SetU32LE(at, value);
}

std::uint32_t TakeU32LE(const std::uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    } else {
        return palmdb::GetU32LE(at);
    }
}

}  // namespace

void EncodeObject(const DocumentObject& o, std::uint8_t out[kObjectEntrySize]) {
    using palmdb::SetU16LE;
    using palmdb::SetU32LE;
    // Bytes that a kind does not use stay zero; a document end consists of its offset and kind
    // alone.
    std::memset(out, 0, kObjectEntrySize);
    SetU32LE(out, o.textOffset);
    SetU32LE(out + 4, o.kind);
    switch (o.kind) {
    case kObjectRule:
        // Signed fields keep their bit pattern through the casts: a ruleWidth of -50 is stored as
        // CE FF FF FF and is decoded as -50 again.
        SetU32LE(out + 12, static_cast<std::uint32_t>(o.alignment));
        SetU32LE(out + 16, static_cast<std::uint32_t>(o.noShade));
        SetU32LE(out + 20, static_cast<std::uint32_t>(o.size));
        SetU32LE(out + 24, static_cast<std::uint32_t>(o.ruleWidth));
        break;
    case kObjectImageRef:
        SetU32LE(out + 8, o.sourceLength);
        SetU32LE(out + 12, static_cast<std::uint32_t>(o.alignment));
        SetU32LE(out + 16, static_cast<std::uint32_t>(o.border));
        // A second copy of the length, cut to 16 bits. DecodeObject uses the full one at offset 8,
        // which is also what a walk over the stream needs to skip the URL.
        SetU16LE(out + 20, o.sourceLength);
        SetU32LE(out + 24, o.bitmapPosition);
        SetU32LE(out + 28, o.byteCount);
        SetU16LE(out + 32, o.width);
        SetU16LE(out + 34, o.height);
        SetU16LE(out + 36, o.imageNumber);
        SetU32LE(out + 40, static_cast<std::uint32_t>(o.firstReference));
        break;
    case kObjectBitmap:
        SetU32LE(out + 8, o.byteCount);
        SetU16LE(out + 12, o.width);
        SetU16LE(out + 14, o.height);
        SetU16LE(out + 16, o.imageNumber);
        // The byte count is stored twice; DecodeObject reads the one at offset 8.
        SetU32LE(out + 20, o.byteCount);
        break;
    default:
        break;
    }
}

// Fields that the kind does not store keep their defaults, so firstReference is -1 for anything
// but an image reference.
DocumentObject DecodeObject(const std::uint8_t in[kObjectEntrySize]) {
    using palmdb::GetU16LE;
    using palmdb::GetU32LE;
    DocumentObject o;
    o.textOffset = GetU32LE(in);
    o.kind = GetU32LE(in + 4);
    switch (o.kind) {
    case kObjectRule:
        o.alignment = static_cast<std::int32_t>(GetU32LE(in + 12));
        o.noShade = static_cast<std::int32_t>(GetU32LE(in + 16));
        o.size = static_cast<std::int32_t>(GetU32LE(in + 20));
        o.ruleWidth = static_cast<std::int32_t>(GetU32LE(in + 24));
        break;
    case kObjectImageRef:
        o.sourceLength = GetU32LE(in + 8);
        o.alignment = static_cast<std::int32_t>(GetU32LE(in + 12));
        o.border = static_cast<std::int32_t>(GetU32LE(in + 16));
        o.bitmapPosition = GetU32LE(in + 24);
        o.byteCount = GetU32LE(in + 28);
        o.width = GetU16LE(in + 32);
        o.height = GetU16LE(in + 34);
        o.imageNumber = GetU16LE(in + 36);
        o.firstReference = static_cast<std::int32_t>(GetU32LE(in + 40));
        break;
    case kObjectBitmap:
        o.byteCount = GetU32LE(in + 8);
        o.width = GetU16LE(in + 12);
        o.height = GetU16LE(in + 14);
        o.imageNumber = GetU16LE(in + 16);
        break;
    default:
        break;
    }
    return o;
}

// The fields of a style entry after its text offset, in their stored order.
constexpr std::int32_t TextStyle::*kStyleFields[] = {
    &TextStyle::alignment, &TextStyle::heading, &TextStyle::size,      &TextStyle::fixed,
    &TextStyle::bold,      &TextStyle::underline, &TextStyle::italic,  &TextStyle::strike,
    &TextStyle::subscript, &TextStyle::superscript, &TextStyle::indent, &TextStyle::marker,
    &TextStyle::listType};

// The offset takes 4 bytes and the thirteen fields 52, which puts itemNumber at byte 56 and two
// zero bytes at 58 to complete the 60. A new field in the list shifts both and changes the entry
// size.
void EncodeStyleEntry(std::uint32_t textOffset, const TextStyle& s, std::uint8_t out[kStyleEntrySize]) {
    PutU32LE(out, textOffset);
    std::uint8_t* at = out + 4;
    for (std::int32_t TextStyle::*field : kStyleFields) {
        PutU32LE(at, static_cast<std::uint32_t>(s.*field));
        at += 4;
    }
    palmdb::SetU16LE(at, s.itemNumber);
    palmdb::SetU16LE(at + 2, 0);
}

// Takes the entry without its leading text offset, because the reader needs that offset before it
// replaces the current style. The two closing zero bytes are ignored.
TextStyle DecodeStyle(const std::uint8_t in[kStyleEntrySize - 4]) {
    TextStyle s;
    const std::uint8_t* at = in;
    for (std::int32_t TextStyle::*field : kStyleFields) {
        s.*field = static_cast<std::int32_t>(TakeU32LE(at));
        at += 4;
    }
    s.itemNumber = palmdb::GetU16LE(at);
    return s;
}

}  // namespace ebook
