#pragma once
// The scans the CSV readers spend their time in, done on runs of text rather
// than on single characters: the next byte that ends a run is found sixteen
// or eight bytes at a time, and doubled quotes are undone by copying the text
// between them whole.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csvcore {

// The first stop of `stops` in [p, end), or end: sixteen bytes at a time
// where the processor surely has the means, the rest a word at a time. A
// call would cost as much as a short search, so every search is inline.
template <typename Stops>
[[gnu::always_inline]] inline const std::uint8_t* FindStop(const Stops& stops, const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const unsigned hits = stops.BlockHits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (hits != 0) return p + std::countr_zero(hits);
        p += 16;
    }
#endif
    return stops.FindWordwise(p, end);
}

// FindStop that also copies the bytes before the stop to `out`, which
// moves past them. `out` has room for 15 bytes more than the run: each
// block scanned is stored whole, so the copy costs no second pass.
template <typename Stops>
const std::uint8_t* CopyToStop(const Stops& stops, const std::uint8_t* p, const std::uint8_t* end,
                               std::uint8_t*& out) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const unsigned hits = stops.BlockHits(block);
        if (hits != 0) {
            const int length = std::countr_zero(hits);
            out += length;
            return p + length;
        }
        p += 16;
        out += 16;
    }
#endif
    const std::uint8_t* stop = stops.FindWordwise(p, end);
    std::memcpy(out, p, static_cast<std::size_t>(stop - p));
    out += stop - p;
    return stop;
}

// N byte values that end a run of plain text.
template <std::size_t N>
class StopBytes {
public:
    explicit StopBytes(const std::array<std::uint8_t, N>& stops) : stops_(stops) {
        for (std::size_t i = 0; i < N; ++i) {
            repeated_[i] = kLowBits * stops[i];
#if defined(__SSE2__)
            splats_[i] = _mm_set1_epi8(static_cast<char>(stops[i]));
#endif
        }
    }

    bool IsStop(std::uint8_t c) const {
        for (std::uint8_t stop : stops_) {
            if (c == stop) return true;
        }
        return false;
    }

#if defined(__SSE2__)
    // One bit per byte of `block` that is a stop.
    unsigned BlockHits(__m128i block) const {
        __m128i hits = _mm_cmpeq_epi8(block, splats_[0]);
        for (std::size_t i = 1; i < N; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, splats_[i]));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
#endif

    // The first stop in [p, end), or end.
    const std::uint8_t* Find(const std::uint8_t* p, const std::uint8_t* end) const { return FindStop(*this, p, end); }

    const char* Find(const char* p, const char* end) const {
        return reinterpret_cast<const char*>(
            Find(reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(end)));
    }

    // Find without the processor's vector instructions, as on processors
    // that may lack them.
    const std::uint8_t* FindWordwise(const std::uint8_t* p, const std::uint8_t* end) const {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // A byte equal to a stop is a zero byte of the word XOR the stop
            // repeated; the test sees whether any byte is zero, and its lowest
            // flag marks the first such byte, since a borrow only runs upward.
            std::uint64_t zeros = 0;
            for (std::uint64_t repeated : repeated_) {
                const std::uint64_t x = word ^ repeated;
                zeros |= (x - kLowBits) & ~x & kHighBits;
            }
            if (zeros != 0) {
                if constexpr (std::endian::native == std::endian::little) return p + std::countr_zero(zeros) / 8;
                break;
            }
            p += sizeof word;
        }
        while (p != end && !IsStop(*p)) ++p;
        return p;
    }

private:
    static constexpr std::uint64_t kLowBits = 0x0101010101010101u;
    static constexpr std::uint64_t kHighBits = 0x8080808080808080u;
#if defined(__SSE2__)
    __m128i splats_[N];
#endif
    std::array<std::uint8_t, N> stops_;
    std::array<std::uint64_t, N> repeated_{};
};

// The bytes that end a run inside a quoted value: a quote and the line-end
// bytes CR, LF and NUL. The block scan also stops at the other bytes below
// CR, rare in text, which a caller takes as the data they are: one compare
// of the whole range costs less than one per line-end byte.
class QuoteOrLineEndStops {
public:
#if defined(__SSE2__)
    unsigned BlockHits(__m128i block) const {
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                          _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8('\r')), block));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
#endif
    const std::uint8_t* Find(const std::uint8_t* p, const std::uint8_t* end) const { return FindStop(*this, p, end); }
    const std::uint8_t* FindWordwise(const std::uint8_t* p, const std::uint8_t* end) const {
        return exact_.FindWordwise(p, end);
    }

private:
    StopBytes<4> exact_{{'\r', '\n', '\0', '"'}};
};

// The first `c` in [p, end), or end. The quotes and separators searched for
// here often stand a few dozen bytes apart, where a library call per search
// costs more than the inline scan.
inline const char* FindByte(const char* p, const char* end, char c) {
    return StopBytes<1>({static_cast<std::uint8_t>(c)}).Find(p, end);
}

// Hands `text` to `run` in pieces, (data, size), with each pair of double
// quotes made one, from left to right, the scan going on after the quote
// that is kept; a lone quote stays.
template <typename Run>
void ForEachUnescapedRun(std::string_view text, Run run) {
    while (!text.empty()) {
        const char* quote = FindByte(text.data(), text.data() + text.size(), '"');
        if (quote == text.data() + text.size()) {
            run(text.data(), text.size());
            return;
        }
        const std::size_t through = static_cast<std::size_t>(quote - text.data()) + 1;
        run(text.data(), through);
        text.remove_prefix(through);
        if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    }
}

// ForEachUnescapedRun where the doubled quotes of [begin, end) are known
// already: `pairs` holds where each of the `count` of them begins, and the
// text holds no other quote.
template <typename Run>
void ForEachRunBetweenPairs(const char* begin, const char* end, const char* const* pairs, std::size_t count,
                            Run run) {
    for (std::size_t k = 0; k < count; ++k) {
        run(begin, static_cast<std::size_t>(pairs[k] + 1 - begin));
        begin = pairs[k] + 2;
    }
    if (begin < end) run(begin, static_cast<std::size_t>(end - begin));
}

// Walks quoted text from `p` on: `toStop(p)` scans (and takes) a run and
// returns the stop that ends it; each doubled quote there goes to
// `doubled(at)` and the walk goes on after it. Returns the first stop that
// is not a doubled quote, or `end`.
template <typename Byte, typename ToStop, typename Doubled>
const Byte* WalkQuotedRuns(const Byte* p, const Byte* end, ToStop toStop, Doubled doubled) {
    for (;;) {
        const Byte* stop = toStop(p);
        if (end - stop < 2 || stop[0] != '"' || stop[1] != '"') return stop;
        doubled(stop);
        p = stop + 2;
    }
}

// Inside quotes only a quote matters, and most quotes there are doubled
// ones: each is recorded in `pairs` and the scan goes on. Returns the quote
// that closes the value, or `end`.
inline const char* SkipQuotedText(const char* p, const char* end, std::vector<const char*>& pairs) {
    const StopBytes<1> quotes({'"'});
#if defined(__SSE2__)
    // Sixty-four bytes at a time, the quotes of a block taken from its mask:
    // a quoted text holds one every few dozen bytes, and a search that ends
    // at each of them costs a mispredicted branch each time.
    while (end - p >= 64) {
        std::uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            mask |= std::uint64_t{quotes.BlockHits(block)} << (16 * k);
        }
        const char* next = p + 64;
        while (mask != 0) {
            const int i = std::countr_zero(mask);
            if (i == 63) {
                // Whether it is doubled shows only in the next block.
                next = p + i;
                break;
            }
            if (((mask >> (i + 1)) & 1) == 0) return p + i;
            pairs.push_back(p + i);
            mask &= mask - 1;
            mask &= mask - 1;
        }
        p = next;
    }
#endif
    return WalkQuotedRuns(
        p, end, [&](const char* from) { return quotes.Find(from, end); },
        [&pairs](const char* at) { pairs.push_back(at); });
}

// Copies quoted text from `p` to `out`, which moves past what it took, each
// doubled quote as one, up to the first byte that is none of these: a lone
// quote, a byte of QuoteOrLineEndStops, or a quote whose next byte is not
// buffered. Returns that byte, or `end`. `out` has room for 15 bytes more
// than [p, end).
inline const std::uint8_t* CopyQuotedText(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t*& out) {
    const QuoteOrLineEndStops stops;
#if defined(__SSE2__)
    // Sixty-four bytes at a time, their stops taken from a mask: a search
    // that ends at each doubled quote, one every few dozen bytes, costs a
    // mispredicted branch each time. The block is stored whole, and after
    // each doubled quote the text that follows is stored again one byte
    // further back. A block reads at most 130 bytes from `p`, and nothing is
    // written further ahead of `out` than is read ahead of `p`.
    auto copy64 = [](const std::uint8_t* from, std::uint8_t* to) {
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k)));
    };
    const StopBytes<1> quote({'"'});
    while (end - p >= 130) {
        std::uint64_t quotes = 0;
        std::uint64_t all = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            quotes |= std::uint64_t{quote.BlockHits(block)} << (16 * k);
            all |= std::uint64_t{stops.BlockHits(block)} << (16 * k);
        }
        copy64(p, out);
        std::size_t taken = 64;
        std::size_t dropped = 0;
        while (all != 0) {
            const int i = std::countr_zero(all);
            const bool doubled = ((quotes >> i) & 1) != 0 && (i < 63 ? ((quotes >> (i + 1)) & 1) != 0 : p[64] == '"');
            if (!doubled) {
                out += i - dropped;
                return p + i;
            }
            ++dropped;
            copy64(p + i + 2, out + i + 2 - dropped);
            if (i == 63) {
                taken = 65;
                break;
            }
            all &= all - 1;
            all &= ~(std::uint64_t{1} << (i + 1));
        }
        out += taken - dropped;
        p += taken;
    }
#endif
    return WalkQuotedRuns(
        p, end, [&](const std::uint8_t* from) { return CopyToStop(stops, from, end, out); },
        [&out](const std::uint8_t*) { *out++ = '"'; });
}

inline void AppendUnescaped(std::string& out, std::string_view text) {
    ForEachUnescapedRun(text, [&out](const char* data, std::size_t size) { out.append(data, size); });
}

// The length AppendUnescaped gives `text`.
inline std::size_t UnescapedLength(std::string_view text) {
    std::size_t length = text.size();
    while (!text.empty()) {
        const char* quote = FindByte(text.data(), text.data() + text.size(), '"');
        if (quote == text.data() + text.size()) break;
        text.remove_prefix(static_cast<std::size_t>(quote - text.data()) + 1);
        if (!text.empty() && text.front() == '"') {
            text.remove_prefix(1);
            --length;
        }
    }
    return length;
}

}  // namespace csvcore
