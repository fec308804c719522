#pragma once
// Length-limited Huffman codes built the way zlib builds deflate's trees, so
// that equal input gives equal code lengths bit for bit.
#include <cstdint>

namespace ebook {

constexpr int kLiteralLengthSymbols = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;

struct HuffmanTree {
    std::uint8_t length[kLiteralLengthSymbols];
    std::uint16_t code[kLiteralLengthSymbols];  // bit-reversed, sent low bit first
    int maxSymbol;                              // largest symbol in use
};

// frequencies holds `symbols` counters; lengths are limited to `limit` bits.
void BuildTree(const std::uint32_t* frequencies, int symbols, int limit, HuffmanTree& tree);

}  // namespace ebook
