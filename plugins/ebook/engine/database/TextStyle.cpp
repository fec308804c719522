/*
 * Tells whether two runs of text can count as the same style by comparing their fields, with the
 * list details weighed last and conditionally.
 */
#include "TextStyle.h"

namespace ebook {

bool SameStyle(const TextStyle& a, const TextStyle& b) {
    bool same = a.alignment == b.alignment && a.heading == b.heading && a.size == b.size && a.fixed == b.fixed &&
                a.bold == b.bold && a.underline == b.underline && a.italic == b.italic && a.strike == b.strike &&
                a.subscript == b.subscript && a.superscript == b.superscript && a.indent == b.indent &&
                a.marker == b.marker;
    // The markers already match here, so testing one side is enough.
    if (same && a.marker == 1) same = a.listType == b.listType && a.itemNumber == b.itemNumber;
    return same;
}

}  // namespace ebook
