/*
 * Turns the code counts and symbols of a Huffman table into a binary tree, and then into lookup
 * tables indexed by the next ten bits. BuildHuffmanTree has to finish the tree first, because
 * BuildFastTable fills its entries by walking it. On failure the tree is left partly built and the
 * lookup tables are not updated.
 */
#include "JpegHuffman.h"

#include <cstring>

namespace ebook {
namespace {

void BuildFastTable(HuffmanTable& table) {
    for (std::uint32_t prefix = 0; prefix < (1u << kFastBits); ++prefix) {
        std::uint32_t node = 0;
        std::uint16_t entry = 0;
        for (int length = 1; length <= kFastBits; ++length) {
            const std::uint32_t bit = (prefix >> (kFastBits - length)) & 1;
            const std::uint32_t child = bit ? table.right[node] : table.left[node];
            if (child == 0) break;  // the walk would restart at the root
            if (child >= kHuffmanLeaf) {
                // A 3-bit code 101 for symbol 0x12 puts 0x312 in all 128 prefixes that begin with
                // 101. The length is at least 1, so a found code never gives 0.
                entry = static_cast<std::uint16_t>((length << 8) | (child - kHuffmanLeaf));
                break;
            }
            node = child;
        }
        table.fast[prefix] = entry;
        const int length = entry >> 8, symbol = entry & 0xFF, size = symbol & 15;
        table.fastAc[prefix] = 0;
        if (entry == 0 || size == 0 || length + size > kFastBits) continue;
        // T.81's EXTEND of the size bits that follow the code.
        const std::int32_t bits = static_cast<std::int32_t>((prefix >> (kFastBits - length - size)) & ((1u << size) - 1));
        const std::int32_t value = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
        // Continuing with 0x12, extra bits 01 mean -2, so the entry holds value -2, run 1 and 5
        // bits used. The shift is done unsigned because the value may be negative.
        table.fastAc[prefix] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 16) |
                               ((symbol >> 4) << 8) | (length + size);
    }
}

}  // namespace

bool BuildHuffmanTree(HuffmanTable& table) {
    std::memset(table.left, 0, sizeof table.left);
    std::memset(table.right, 0, sizeof table.right);
    std::uint32_t code = 0;
    // Node 0 is the root and is never a child, which frees 0 to mean an empty child.
    std::uint32_t nodes = 1;
    int symbol = 0;
    // Codes of one length are consecutive, and the next length goes on from there with a bit
    // added: two 2-bit codes 00 and 01 are followed by 100.
    for (int length = 1; length <= 16; ++length, code <<= 1) {
        for (int i = 0; i < table.counts[length - 1]; ++i, ++code, ++symbol) {
            if (code >= (1u << length)) return false;
            std::uint32_t node = 0;
            for (int bit = length - 1; bit > 0; --bit) {
                std::uint16_t& child = ((code >> bit) & 1) ? table.right[node] : table.left[node];
                if (child >= kHuffmanLeaf) return false;
                if (child == 0) {
                    // The limit also keeps node numbers below kHuffmanLeaf, so a child is either a
                    // node or a leaf.
                    if (nodes >= kHuffmanNodes) return false;
                    child = static_cast<std::uint16_t>(nodes++);
                }
                node = child;
            }
            std::uint16_t& leaf = (code & 1) ? table.right[node] : table.left[node];
            if (leaf != 0) return false;
            leaf = static_cast<std::uint16_t>(kHuffmanLeaf + table.symbols[symbol]);
        }
    }
    BuildFastTable(table);
    return true;
}

}  // namespace ebook
