/*
 * Decodes in one pass, choosing the sequence length from the lead byte and checking bounds and
 * continuation bytes before using them. Surrogates are passed through unit by unit without
 * checking that they form pairs.
 */
#include "ModifiedUtf8.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool DecodeModifiedUtf8(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            // Paths are mostly ASCII: copy a whole run at once.
            size_t end = i + 1;
            while (end < size && bytes[end] < 0x80) ++end;
            out.append(bytes + i, bytes + end);
            i = end;
        } else if ((lead & 0xE0) == 0xC0) {
            if (i + 1 >= size || !IsContinuation(bytes[i + 1])) return false;
            // C3 BC gives (03 << 6) | 3C = 00FC.
            const char16_t unit = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
            // Only U+0000 may take the overlong two-byte form.
            if (unit < 0x80 && !(lead == 0xC0 && bytes[i + 1] == 0x80)) return false;
            out.push_back(unit);
            i += 2;
        } else if ((lead & 0xF0) == 0xE0) {
            if (i + 2 >= size || !IsContinuation(bytes[i + 1]) || !IsContinuation(bytes[i + 2])) return false;
            const char16_t unit =
                static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
            // Values below 0x800 fit a shorter form, so E0 80 80 is refused.
            if (unit < 0x800) return false;
            out.push_back(unit);
            i += 3;
        } else {
            // Stray continuation bytes and leads from F0 up end here.
            return false;
        }
    }
    return true;
}
