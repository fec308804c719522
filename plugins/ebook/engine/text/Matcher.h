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

struct MatchTables {
    std::uint16_t heads[kHashSize];       // position + 1, 0: none
    std::uint16_t links[kTextBlockSize];  // position + 1, 0: none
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
