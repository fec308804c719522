/*
 * Decodes three kinds of big-endian record and returns an error text, empty on success. Positions
 * are stored as low halves, so each decoder carries a high half along and compares the final one
 * with the record's own. The style and page-bound decoders append while they read and can leave
 * partial results behind on an error; the object decoder appends once everything has passed.
 */
#include "ExtraRecordDecoder.h"

namespace ebook::test {
namespace {

// A word that would reach past the end reads as 0xFFFF, so callers may fetch a count before they
// have checked the size.
std::uint16_t Word(const Bytes& r, std::size_t at) {
    return static_cast<std::uint16_t>(at + 1 < r.size() ? (r[at] << 8) | r[at + 1] : 0xFFFF);
}

}  // namespace

std::string DecodeStyleRecord(const Bytes& r, std::vector<DecodedRun>& runs) {
    if (r.size() < 10) return "short record";
    const std::uint32_t firstHi = Word(r, 0), endHi = Word(r, 2), n = Word(r, 4);
    if (n == 0 || n > 256) return "run count " + std::to_string(n);
    // The n low halves and the end's low half come before the attributes. With n = 3 the
    // attributes start at 14, the extension count is at 20 and the extension words at 22.
    const std::size_t attributesAt = 6 + 2 * n + 2;
    const std::size_t extensionCountAt = attributesAt + 2 * n;
    const std::uint32_t m = Word(r, extensionCountAt);
    if (r.size() != 10 + 4 * n + 2 * m) return "size " + std::to_string(r.size());
    std::vector<std::uint32_t> starts;
    std::uint32_t hi = firstHi;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint16_t lo = Word(r, 6 + 2 * i);
        // Runs are never empty, so an equal low half has wrapped too.
        if (i > 0 && lo <= (starts.back() & 0xFFFF)) ++hi;
        starts.push_back(hi << 16 | lo);
    }
    std::uint16_t endLo = Word(r, 6 + 2 * n);
    if (endLo <= (starts.back() & 0xFFFF)) ++hi;
    if (hi != endHi) return "end hi " + std::to_string(endHi) + " rebuilt " + std::to_string(hi);
    std::uint32_t end = hi << 16 | endLo;
    std::uint32_t extension = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // A run ends where the next one starts; the last takes the record's end.
        DecodedRun run{starts[i], i + 1 < n ? starts[i + 1] : end, Word(r, attributesAt + 2 * i), 0};
        if (run.attributes & 0x8000) {
            if (extension >= m) return "missing extension word";
            run.extension = Word(r, extensionCountAt + 2 + 2 * extension++);
        }
        runs.push_back(run);
    }
    if (extension != m) return "extension words left over";
    return "";
}

std::string DecodeObjectRecord(const Bytes& r, std::vector<DecodedObject>& objects) {
    if (r.size() < 6) return "short record";
    const std::uint32_t firstHi = Word(r, 0), lastHi = Word(r, 2), n = Word(r, 4);
    if (n == 0 || n > 256 || r.size() < 6 + 4 * n) return "object count " + std::to_string(n);
    // Low halves take 2n bytes, kinds n and flags n, so the optional words start here.
    std::size_t wordAt = 6 + 4 * n;
    std::uint32_t hi = firstHi;
    std::vector<DecodedObject> decoded;
    for (std::uint32_t i = 0; i < n; ++i) {
        DecodedObject o{0, r[6 + 2 * n + i], r[6 + 3 * n + i], -1, {}};
        std::uint16_t lo = Word(r, 6 + 2 * i);
        // A filler lies exactly one wrap after the object before it.
        if (i > 0 && (o.kind == 0 || lo < (decoded.back().start & 0xFFFF))) ++hi;
        o.start = hi << 16 | lo;
        if (o.flags & 0x80) {
            o.word = Word(r, wordAt);
            wordAt += 2;
        }
        decoded.push_back(o);
    }
    if (hi != lastHi) return "last hi " + std::to_string(lastHi) + " rebuilt " + std::to_string(hi);
    std::size_t images = 0;
    for (DecodedObject& o : decoded) {
        if (o.kind != 3) continue;
        std::size_t at = static_cast<std::size_t>(o.word);
        // Entries must lie packed behind the words in object order. Two images with a word each
        // give 6 + 8 + 4 = 18, so they belong at 18 and 26. A missing word, -1, becomes a huge
        // offset and is rejected.
        if (at != wordAt + 8 * images++ || at + 8 > r.size()) return "image entry at " + std::to_string(at);
        for (int k = 0; k < 4; ++k) o.image.push_back(Word(r, at + 2 * k));
    }
    if (r.size() != wordAt + 8 * images) return "size " + std::to_string(r.size());
    objects.insert(objects.end(), decoded.begin(), decoded.end());
    return "";
}

std::string DecodePageBoundRecord(const Bytes& r, std::vector<std::uint32_t>& pageEnds) {
    if (r.size() < 10) return "short record";
    const std::uint32_t firstHi = Word(r, 0), lastHi = Word(r, 2), first = Word(r, 4), last = Word(r, 6),
                        n = Word(r, 8);
    if (r.size() != 10 + 2 * n || n < 2) return "value count " + std::to_string(n);
    std::uint32_t previous = firstHi << 16 | Word(r, 10);
    std::size_t before = pageEnds.size();
    for (std::uint32_t i = 1; i < n; ++i) {
        std::uint16_t value = Word(r, 10 + 2 * i);
        std::uint32_t end;
        // A repeated low half is an escape, and the next two values hold the full end. After
        // 0x00010020, the values 0020 0003 0005 give 0x00030005. This covers growth of 65536 or
        // more, which one carry cannot express.
        if (value == (previous & 0xFFFF)) {
            if (i + 2 >= n) return "cut escape";
            end = static_cast<std::uint32_t>(Word(r, 10 + 2 * (i + 1))) << 16 | Word(r, 10 + 2 * (i + 2));
            i += 2;
        } else {
            end = (previous & 0xFFFF0000u) | value;
            // After 0x0001F000 the value 1000 first gives 0x00011000, which is lower, so the carry
            // makes it 0x00021000.
            if (value < (previous & 0xFFFF)) end += 0x10000;
        }
        if (end <= previous) return "page end does not grow";
        pageEnds.push_back(end);
        previous = end;
    }
    if ((previous >> 16) != lastHi) return "last hi";
    if (last - first + 1 != pageEnds.size() - before) return "page indexes";
    return "";
}

}  // namespace ebook::test
