#include "Matcher.h"

#include <algorithm>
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

Match LongestMatch(const std::uint8_t* block, int n, int j, const MatchTables& t) {
    Match best;
    const int limit = std::min(kMaxMatch, n - j);
    int candidate = t.heads[Hash(block + j)];
    for (int tries = 0; candidate != 0 && tries < kChainLimit; ++tries) {
        int p = candidate - 1;
        // Only a strictly longer match counts, so a candidate that differs
        // at the best length so far, or any candidate once the longest
        // possible is found, cannot change the result.
        if (best.length == limit) break;
        if (best.length >= kMinMatch && block[p + best.length] != block[j + best.length]) {
            candidate = t.links[p];
            continue;
        }
        if (block[p] == block[j] && block[p + 1] == block[j + 1] && block[p + 2] == block[j + 2]) {
            int length = kMinMatch;
            while (length < limit && block[p + length] == block[j + length]) ++length;
            if (length > best.length) best = {p, length};
        }
        candidate = t.links[p];
    }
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
    std::memset(tables.heads, 0, sizeof tables.heads);
    std::memset(tables.links, 0, sizeof tables.links);
    tokens.count = 0;
    int j = 0;
    while (j < n - 2) {
        Match match = LongestMatch(block, n, j, tables);
        InsertHashes(block, n, j, 1, tables);
        if (match.length < kMinMatch) {
            Emit(tokens, block[j++], 0);
            continue;
        }
        if (match.length <= kLazyLimit && n - (j + 1) >= kMinMatch &&
            LongestMatch(block, n, j + 1, tables).length > match.length) {
            Emit(tokens, block[j++], 0);
            continue;
        }
        Emit(tokens, static_cast<std::uint8_t>(match.length - kMinMatch), j - match.position);
        int inserted = j + match.length > n - 2 ? n - 2 - j : match.length;
        InsertHashes(block, n, j + 1, inserted - 1, tables);
        j += match.length;
    }
    while (j < n) Emit(tokens, block[j++], 0);
}

}  // namespace ebook
