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

// The top 13 bits of a multiplicative hash of the word's low `bytes` bytes,
// which every one of them reaches.
static_assert(kHashSize == 1 << 13);
template <int bytes>
int WordHash(std::uint32_t word) {
    return static_cast<int>(((word << (32 - 8 * bytes)) * 2654435761u) >> (32 - 13));
}

// The nearest of the candidates on `links` from p on that agree with j in
// their first `known` bytes (which `Equal` tells) and are longer than
// `shorter`, among at most `tries` of them; else no match. Each candidate
// stands `offset` bytes before its place on the chain. A candidate that
// differs at the best length so far cannot be strictly longer, so one byte
// rules most of them out. Inlined, as it runs for most positions.
template <int known, typename Equal>
[[gnu::always_inline]] inline Match WalkChain(const std::uint8_t* block, const std::uint8_t* here, int limit,
                                               const std::uint16_t* links, int p, int offset, int shorter, int tries,
                                               Equal equal) {
    Match best{-1, shorter};
    std::uint8_t atBest = here[best.length];
    for (; p >= offset; p = links[p] - 1) {
        const std::uint8_t* there = block + p - offset;
        if (there[best.length] == atBest && equal(there)) {
            const int length = known + CommonLength(there + known, here + known, limit - known);
            if (length > best.length) {
                best = {p - offset, length};
                if (length == limit) break;
                atBest = here[length];
            }
        }
        if (--tries == 0) break;
    }
    if (best.position < 0) best.length = 0;
    return best;
}

// The nearest of the longest matches at j among the first kChainLimit
// candidates on the chain of j's hash, when it is longer than `shorter`;
// else no match. Where that chain is no longer than the limit every earlier
// position counts: the nearest of the same three bytes is the match unless
// a longer one lies further back, which agrees with j in the four bytes that
// end its first `shorter` + 1 (or 4); their chain is the one to walk, as
// fewer positions share it the further it reaches.
[[gnu::always_inline]] inline Match LongestMatch(const std::uint8_t* block, int n, int j, const MatchTables& t, int shorter) {
    const int limit = std::min(kMaxMatch, n - j);
    const std::uint8_t* here = block + j;
    if (shorter >= limit) return {};
    const std::uint16_t start = FirstTwo(here);
    auto sameThree = [&](const std::uint8_t* there) { return FirstTwo(there) == start && there[2] == here[2]; };
    if (t.crowded && t.depths[j] > kChainLimit)
        return WalkChain<kMinMatch>(block, here, limit, t.links, t.links[j] - 1, 0, shorter, kChainLimit, sameThree);
    Match nearest{};
    if (shorter < kMinMatch) {
        int p = t.links3[j] - 1;
        while (p >= 0 && !sameThree(block + p)) p = t.links3[p] - 1;
        if (p < 0 || limit == kMinMatch) return p < 0 ? Match{} : Match{p, kMinMatch};
        nearest = {p, kMinMatch};
    }
    std::uint32_t four;
    std::memcpy(&four, here, 4);
    auto sameFour = [&](const std::uint8_t* there) {
        std::uint32_t x;
        std::memcpy(&x, there, 4);
        return x == four;
    };
    const int atLeast = std::max(shorter, kMinMatch);
    const int offset = atLeast - kMinMatch;
    const Match longer = WalkChain<4>(block, here, limit, t.links4, t.links4[j + offset] - 1, offset, atLeast,
                                      kTextBlockSize, sameFour);
    return longer.length != 0 ? longer : nearest;
}

void Link(std::uint16_t* heads, std::uint16_t* links, int h, int pos) {
    links[pos] = heads[h];
    heads[h] = static_cast<std::uint16_t>(pos + 1);
}

void LinkPositions(const std::uint8_t* block, int n, MatchTables& t) {
    std::memset(t.counts, 0, sizeof t.counts);
    std::memset(t.heads3, 0, sizeof t.heads3);
    std::memset(t.heads4, 0, sizeof t.heads4);
    int pos = 0;
    for (; pos <= n - 4; ++pos) {
        std::uint32_t word;
        std::memcpy(&word, block + pos, 4);
        ++t.counts[Hash(block + pos)];
        Link(t.heads3, t.links3, WordHash<3>(word), pos);
        Link(t.heads4, t.links4, WordHash<4>(word), pos);
    }
    if (pos == n - kMinMatch) {
        ++t.counts[Hash(block + pos)];
        Link(t.heads3, t.links3, WordHash<3>(block[pos] | block[pos + 1] << 8 | block[pos + 2] << 16), pos);
    }
    std::uint16_t most = 0;
    for (int h = 0; h < kHashSize; ++h) most = std::max(most, t.counts[h]);
    t.crowded = most > kChainLimit;
    if (!t.crowded) return;
    std::memset(t.heads, 0, sizeof t.heads);
    std::memset(t.counts, 0, sizeof t.counts);
    for (pos = 0; pos <= n - kMinMatch; ++pos) {
        const int h = Hash(block + pos);
        Link(t.heads, t.links, h, pos);
        t.depths[pos] = t.counts[h]++;
    }
}

void Emit(BlockTokens& tokens, std::uint8_t byte, int distance) {
    tokens.bytes[tokens.count] = byte;
    tokens.distances[tokens.count] = static_cast<std::uint16_t>(distance);
    ++tokens.count;
}

}  // namespace

void FindMatches(const std::uint8_t* block, int n, MatchTables& tables, BlockTokens& tokens) {
    LinkPositions(block, n, tables);
    tokens.count = 0;
    int j = 0;
    // A longer match found one byte on is the match there: searching that
    // position again would find it again.
    Match deferred;
    while (j < n - 2) {
        Match match = deferred.length != 0 ? deferred : LongestMatch(block, n, j, tables, kMinMatch - 1);
        deferred = {};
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
        j += match.length;
    }
    while (j < n) Emit(tokens, block[j++], 0);
}

}  // namespace ebook
