#include "Matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ebook {
namespace {

int Hash(const std::uint8_t* at) {
    return ((((at[0] & 0x7F) << 3) ^ at[1]) << 3) ^ at[2];
}

struct Match {
    int position = -1;
    int length = 0;
};

// How many bytes from a and b agree, at most limit; eight at a time where
// the machine can tell the first differing byte from a word's low end.
int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int limit) {
    int length = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; length + 8 <= limit; length += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y) return length + std::countr_zero(x ^ y) / 8;
        }
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

std::uint16_t FirstTwo(const std::uint8_t* at) {
    std::uint16_t two;
    std::memcpy(&two, at, 2);
    return two;
}

// The nearest of the longest matches at j among the chain's first
// kChainLimit candidates, when it is longer than `shorter`; else no match.
// A candidate that differs at the best length so far cannot be strictly
// longer, so one byte rules most of them out. Inlined, as it runs for most
// positions of a block.
[[gnu::always_inline]] inline Match LongestMatch(const std::uint8_t* block, int n, int j, const MatchTables& t, int shorter) {
    const int limit = std::min(kMaxMatch, n - j);
    const std::uint8_t* here = block + j;
    Match best{-1, shorter};
    if (best.length >= limit) return {};
    const std::uint16_t start = FirstTwo(here);
    std::uint8_t atBest = here[best.length];
    int p = t.heads[Hash(here)] - 1;
    for (int tries = kChainLimit; p >= 0; p = t.links[p] - 1) {
        const std::uint8_t* there = block + p;
        if (there[best.length] == atBest && FirstTwo(there) == start && there[2] == here[2]) {
            const int length = kMinMatch + CommonLength(there + kMinMatch, here + kMinMatch, limit - kMinMatch);
            if (length > best.length) {
                best = {p, length};
                if (length == limit) break;
                atBest = here[length];
            }
        }
        if (--tries == 0) break;
    }
    if (best.position < 0) best.length = 0;
    return best;
}

void InsertHashes(const std::uint8_t* block, int n, int from, int count, MatchTables& t) {
    for (int pos = from; pos < from + count && pos <= n - kMinMatch; ++pos) {
        int h = Hash(block + pos);
        t.links[pos] = t.heads[h];
        t.heads[h] = static_cast<std::uint16_t>(pos + 1);
    }
}

void Emit(BlockTokens& tokens, std::uint8_t byte, int distance) {
    tokens.bytes[tokens.count] = byte;
    tokens.distances[tokens.count] = static_cast<std::uint16_t>(distance);
    ++tokens.count;
}

}  // namespace

void FindMatches(const std::uint8_t* block, int n, MatchTables& tables, BlockTokens& tokens) {
    // A link is written when its position is inserted, before any read.
    std::memset(tables.heads, 0, sizeof tables.heads);
    tokens.count = 0;
    int j = 0;
    // A longer match found one byte on is the match there: the chains do
    // not change before that position is searched again.
    Match deferred;
    while (j < n - 2) {
        Match match = deferred.length != 0 ? deferred : LongestMatch(block, n, j, tables, kMinMatch - 1);
        deferred = {};
        InsertHashes(block, n, j, 1, tables);
        if (match.length < kMinMatch) {
            Emit(tokens, block[j++], 0);
            continue;
        }
        if (match.length <= kLazyLimit && n - (j + 1) >= kMinMatch) {
            deferred = LongestMatch(block, n, j + 1, tables, match.length);
            if (deferred.length != 0) {
                Emit(tokens, block[j++], 0);
                continue;
            }
        }
        Emit(tokens, static_cast<std::uint8_t>(match.length - kMinMatch), j - match.position);
        int inserted = j + match.length > n - 2 ? n - 2 - j : match.length;
        InsertHashes(block, n, j + 1, inserted - 1, tables);
        j += match.length;
    }
    while (j < n) Emit(tokens, block[j++], 0);
}

}  // namespace ebook
