#pragma once
// LZ77 matching of one text block on its own, with deflate's lengths and a
// 4096-byte window.
#include <cstdint>

#include "TextCompressor.h"

namespace ebook {

constexpr int kHashSize = 8192;
constexpr int kChainLimit = 384;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kLazyLimit = 128;

// Every position's chain links, built for the whole block before matching:
// a search at j only ever looks at positions before j, all of which the
// matcher would have inserted by then. Heads and links hold position + 1,
// 0: none.
struct MatchTables {
    std::uint16_t counts[kHashSize];       // positions of each three-byte hash
    bool crowded;                          // some hash has more positions than the chain limit
    // Only for a crowded block: the chains of the three-byte hash, whose
    // search the chain limit cuts short.
    std::uint16_t heads[kHashSize];
    std::uint16_t links[kTextBlockSize];
    std::uint16_t depths[kTextBlockSize];  // how many earlier positions share the hash
    // The previous position of the same three bytes, and of the same four
    // bytes (save for a rare other one of the same hash).
    std::uint16_t heads3[kHashSize];
    std::uint16_t links3[kTextBlockSize];
    std::uint16_t heads4[kHashSize];
    std::uint16_t links4[kTextBlockSize];
};

// One token per literal or match: the literal byte or match length - 3, and
// the distance (0 for a literal).
struct BlockTokens {
    std::uint32_t count;
    std::uint8_t bytes[kTextBlockSize];
    std::uint16_t distances[kTextBlockSize];
};

void FindMatches(const std::uint8_t* block, int n, MatchTables& tables, BlockTokens& tokens);

}  // namespace ebook
