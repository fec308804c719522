/*
 * Turns symbol frequencies into code lengths and then into codes. BuildTree keeps the symbols in a
 * heap, joins the two rarest nodes until one is left, and lists nodes as they leave. GiveLengths
 * reads that list backwards to set depths and enforce the limit, and the codes follow from the
 * number of symbols at each length. All working state lives in one TreeBuilder per call.
 */
#include "HuffmanTree.h"

#include <algorithm>
#include <cstring>

namespace ebook {
namespace {

constexpr int kMaxNodes = 2 * kLiteralLengthSymbols + 1;
constexpr int kMaxBits = 15;

// Nodes below `symbols` are leaves; joined nodes are numbered from `symbols` up.
struct TreeBuilder {
    std::uint32_t freq[kMaxNodes];
    std::uint8_t depth[kMaxNodes];
    int dad[kMaxNodes];
    std::uint8_t length[kMaxNodes];
    int heap[kMaxNodes + 1];  // 1-based
    int heapLength = 0;
    int listed[kMaxNodes];  // nodes in the order they left the heap
    int listedCount = 0;

    void Insert(int node) {
        int k = ++heapLength;
        while (k > 1 && freq[node] < freq[heap[k / 2]]) {
            heap[k] = heap[k / 2];
            k /= 2;
        }
        heap[k] = node;
    }

    // On equal frequency the shallower node goes first, and a full tie keeps the left child.
    // Changing these ties changes the code lengths.
    bool RightChildFirst(int right, int left) const {
        return freq[right] < freq[left] || (freq[right] == freq[left] && depth[right] < depth[left]);
    }

    bool StaysAbove(int v, int child) const {
        return freq[v] < freq[child] || (freq[v] == freq[child] && depth[v] <= depth[child]);
    }

    void Sink(int k) {
        int v = heap[k];
        for (int j = 2 * k; j <= heapLength; j *= 2) {
            if (j < heapLength && RightChildFirst(heap[j + 1], heap[j])) ++j;
            if (StaysAbove(v, heap[j])) break;
            heap[k] = heap[j];
            k = j;
        }
        heap[k] = v;
    }
};

void GiveLengths(TreeBuilder& b, int symbols, int limit, int* bitCount) {
    int overflow = 0;
    b.length[b.listed[b.listedCount - 1]] = 0;
    // A parent is listed after its children, so going backwards its length is already known.
    for (int h = b.listedCount - 2; h >= 0; --h) {
        int node = b.listed[h];
        int bits = b.length[b.dad[node]] + 1;
        if (bits > limit) {
            bits = limit;
            ++overflow;
        }
        b.length[node] = static_cast<std::uint8_t>(bits);
        if (node < symbols) ++bitCount[bits];
    }
    if (overflow == 0) return;

    // Each round lowers a shorter leaf one level and gives it a clipped leaf as sibling, so the
    // number of leaves stays the same. With limit 3, true lengths 1, 2, 3, 4, 4 are clipped to
    // counts 1, 1, 3; one round makes them 1, 0, 4, a full code.
    do {
        int bits = limit - 1;
        while (bitCount[bits] == 0) --bits;
        --bitCount[bits];
        bitCount[bits + 1] += 2;
        --bitCount[limit];
        overflow -= 2;
    } while (overflow > 0);

    // The list starts with the rarest nodes, so they get the longest codes.
    int h = 0;
    for (int bits = limit; bits != 0; --bits) {
        for (int n = bitCount[bits]; n != 0;) {
            int node = b.listed[h++];
            if (node >= symbols) continue;
            b.length[node] = static_cast<std::uint8_t>(bits);
            --n;
        }
    }
}

// Code 110 of three bits becomes 011.
std::uint16_t Reverse(unsigned code, int bits) {
    unsigned result = 0;
    for (int i = 0; i < bits; ++i, code >>= 1) result = (result << 1) | (code & 1);
    return static_cast<std::uint16_t>(result);
}

}  // namespace

void BuildTree(const std::uint32_t* frequencies, int symbols, int limit, HuffmanTree& tree) {
    TreeBuilder b;
    std::memset(b.length, 0, sizeof b.length);
    tree.maxSymbol = -1;
    for (int s = 0; s < symbols; ++s) {
        b.freq[s] = frequencies[s];
        b.depth[s] = 0;
        if (frequencies[s] != 0) {
            b.Insert(s);
            tree.maxSymbol = s;
        }
    }
    // A code needs two symbols, so a missing one is made up.
    if (b.heapLength < 2) {
        if (b.heapLength == 0) {
            b.freq[0] = 1;
            b.Insert(0);
        }
        int only = b.heap[1];
        // The made-up symbol is 0, or 1 when 0 is the one in use; both get one bit.
        int added = only == 0 ? 1 : 0;
        b.freq[added] = b.freq[only];
        b.Insert(added);
        tree.maxSymbol = only == 0 ? 1 : only;
    }

    int next = symbols;
    while (b.heapLength >= 2) {
        int n = b.heap[1];
        b.listed[b.listedCount++] = n;
        b.heap[1] = b.heap[b.heapLength--];
        b.Sink(1);
        int m = b.heap[1];
        b.listed[b.listedCount++] = m;
        b.freq[next] = b.freq[n] + b.freq[m];
        b.depth[next] = static_cast<std::uint8_t>(std::max(b.depth[n], b.depth[m]) + 1);
        b.dad[n] = b.dad[m] = next;
        // The new parent takes m's place at the top, so one Sink does for both removal and
        // insertion.
        b.heap[1] = next++;
        b.Sink(1);
    }
    b.listed[b.listedCount++] = b.heap[1];

    int bitCount[kMaxBits + 1] = {};
    GiveLengths(b, symbols, limit, bitCount);

    std::uint16_t nextCode[kMaxBits + 2] = {};
    unsigned code = 0;
    // The first code of each length follows the last of the length before: counts 1, 0, 4 start at
    // 0, 2 and 4, so the three-bit codes are 4 to 7.
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        code = (code + static_cast<unsigned>(bitCount[bits - 1])) << 1;
        nextCode[bits] = static_cast<std::uint16_t>(code);
    }
    for (int s = 0; s < symbols; ++s) {
        int bits = s <= tree.maxSymbol ? b.length[s] : 0;
        tree.length[s] = static_cast<std::uint8_t>(bits);
        tree.code[s] = bits ? Reverse(nextCode[bits]++, bits) : 0;
    }
}

}  // namespace ebook
