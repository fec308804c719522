#pragma once
// Huffman tables of a JPEG stream as binary trees, with a lookup table for
// the short codes that gives exactly what the walk gives.
#include <cstdint>

namespace ebook {

constexpr int kHuffmanNodes = 256;
constexpr int kHuffmanLeaf = 256;  // a child of 256 + s is the leaf of symbol s
constexpr int kFastBits = 10;

struct HuffmanTable {
    std::int32_t defined = 0;
    std::uint8_t counts[16] = {};
    std::uint8_t symbols[256] = {};
    std::uint16_t left[kHuffmanNodes] = {};
    std::uint16_t right[kHuffmanNodes] = {};
    // For each kFastBits-bit prefix: (code length << 8) | symbol when the
    // walk reaches a leaf within the prefix; 0 sends the decoder to the walk.
    std::uint16_t fast[1 << kFastBits] = {};
    // For AC tables: a run/size symbol and its extra bits together within
    // the prefix, as (value << 16) | (run << 8) | bits used; 0 when they do
    // not fit (or the size is 0), which sends the decoder the long way.
    std::int32_t fastAc[1 << kFastBits] = {};
};

// Canonical codes into the tree. False when the codes overflow their
// lengths, a code runs into a leaf, or the tree needs more than 256 nodes.
bool BuildHuffmanTree(HuffmanTable& table);

}  // namespace ebook
