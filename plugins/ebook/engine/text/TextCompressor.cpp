#include "TextCompressor.h"

#include <algorithm>
#include <cstring>

#include "CodeLengthRuns.h"
#include "HostCalls.h"
#include "HuffmanTree.h"
#include "Matcher.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

constexpr std::uint32_t kRecordHeaderSize = 4;
constexpr int kLiteralLimit = 15;
constexpr int kCodeLengthLimit = 7;
constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[kDistanceSymbols] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[kDistanceSymbols] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Every match length and every distance a 4096-byte block can hold, mapped
// to its deflate symbol once, so that counting and sending a token costs a
// load instead of a search of the ranges.
template <std::size_t Symbols, std::size_t Values>
struct SymbolTable {
    std::uint8_t symbol[Values];

    constexpr explicit SymbolTable(const std::uint16_t (&bases)[Symbols], unsigned first) : symbol() {
        std::size_t s = 0;
        for (std::size_t v = 0; v < Values; ++v) {
            while (s + 1 < Symbols && bases[s + 1] <= v + first) ++s;
            symbol[v] = static_cast<std::uint8_t>(s);
        }
    }
};

// Indexed by the token byte (length - 3).
constexpr SymbolTable<29, 256> kLengthSymbolOf(kLengthBase, 3);
// Indexed by the distance; 0 is never looked up.
constexpr SymbolTable<kDistanceSymbols, kTextBlockSize> kDistanceSymbolOf(kDistanceBase, 0);

// Bits packed low bit first into 32-bit words; a record holds at most 1024.
// The words array has room for one more word, which takes the bits past a
// full record, so that storing a word needs no test: a word completes at no
// pattern a branch could learn.
constexpr std::uint32_t kWordsRoom = kMaxPayloadWords + 1;

class BitWriter {
public:
    explicit BitWriter(std::uint32_t* words) : words_(words) {}

    // At most 32 bits, so that one word at most is completed. The low word is
    // written every time and kept when it is complete.
    void Put(std::uint32_t value, int bits) {
        pending_ |= static_cast<std::uint64_t>(value) << pendingBits_;
        pendingBits_ += bits;
        words_[std::min(count_, kMaxPayloadWords)] = static_cast<std::uint32_t>(pending_);
        const int complete = pendingBits_ >> 5;
        count_ += static_cast<std::uint32_t>(complete);
        pending_ >>= 32 * complete;
        pendingBits_ -= 32 * complete;
    }
    void Send(const HuffmanTree& tree, int symbol) { Put(tree.code[symbol], tree.length[symbol]); }
    void Finish() {
        if (pendingBits_ > 0) Put(0, 32 - pendingBits_);
    }
    bool overflow() const { return count_ > kMaxPayloadWords; }
    std::uint32_t count() const { return count_; }

private:
    std::uint32_t* words_;
    std::uint32_t count_ = 0;
    std::uint64_t pending_ = 0;
    int pendingBits_ = 0;
};

struct CompressorState {
    // The group's text, read from the text stream at once.
    std::uint8_t groupText[kBlocksPerGroup * kTextBlockSize];
    std::uint32_t groupTextLength;
    // A group's records (its tree and each block), which reach the
    // destination in one write.
    std::uint8_t records[(1 + kBlocksPerGroup) * (kRecordHeaderSize + 4 * kMaxPayloadWords)];
    std::uint32_t recordBytes;
    std::uint32_t words[kWordsRoom];
    std::uint32_t tokenCounts[kBlocksPerGroup];
    // The group's tokens laid out as the token stream holds them, so that the
    // stream takes one write and gives one read per group.
    std::uint8_t groupTokens[kBlocksPerGroup * 3 * kTextBlockSize];
    std::uint32_t groupTokenBytes;
    BlockTokens tokens;
    MatchTables match;
    std::uint32_t literalFrequencies[kLiteralLengthSymbols];
    std::uint32_t distanceFrequencies[kDistanceSymbols + 1];  // the last counts literals
    HuffmanTree literalTree;
    HuffmanTree distanceTree;
    HuffmanTree codeLengthTree;
    int codeLengthCodes;
};

struct CompressorJob {
    const HostIoTable& host;
    HostFile* text;
    HostFile* tokenStream;
    HostFile* destination;
    CompressorState& s;
};

// Literals and matches alternate at no pattern a branch could learn, so
// counting and sending a token pick between the two by this mask rather
// than by a branch: all ones for a match, 0 for a literal.
unsigned MatchMask(unsigned distance) { return 0u - static_cast<unsigned>(distance != 0); }

// A literal's distance symbol goes to the spare counter past the real ones.
void CountSymbols(CompressorState& s) {
    for (std::uint32_t i = 0; i < s.tokens.count; ++i) {
        const unsigned byte = s.tokens.bytes[i];
        const unsigned distance = s.tokens.distances[i];
        const unsigned match = MatchMask(distance);
        ++s.literalFrequencies[(byte & ~match) | ((257u + kLengthSymbolOf.symbol[byte]) & match)];
        ++s.distanceFrequencies[(kDistanceSymbols & ~match) | (kDistanceSymbolOf.symbol[distance] & match)];
    }
    ++s.literalFrequencies[kEndOfBlock];
}

void BuildTrees(CompressorState& s) {
    BuildTree(s.literalFrequencies, kLiteralLengthSymbols, kLiteralLimit, s.literalTree);
    BuildTree(s.distanceFrequencies, kDistanceSymbols, kLiteralLimit, s.distanceTree);
    std::uint32_t frequencies[kCodeLengthSymbols] = {};
    auto count = [&](int symbol, int, int) { ++frequencies[symbol]; };
    ForEachCodeLengthItem(s.literalTree.length, s.literalTree.maxSymbol + 1, count);
    ForEachCodeLengthItem(s.distanceTree.length, s.distanceTree.maxSymbol + 1, count);
    BuildTree(frequencies, kCodeLengthSymbols, kCodeLengthLimit, s.codeLengthTree);
    s.codeLengthCodes = kCodeLengthSymbols;
    while (s.codeLengthCodes > 4 && s.codeLengthTree.length[kCodeLengthOrder[s.codeLengthCodes - 1]] == 0)
        --s.codeLengthCodes;
}

void WriteTreeBits(CompressorState& s, BitWriter& bits) {
    bits.Put(static_cast<std::uint32_t>(s.literalTree.maxSymbol + 1 - 257), 5);
    bits.Put(static_cast<std::uint32_t>(s.distanceTree.maxSymbol), 5);
    bits.Put(static_cast<std::uint32_t>(s.codeLengthCodes - 4), 4);
    for (int i = 0; i < s.codeLengthCodes; ++i) bits.Put(s.codeLengthTree.length[kCodeLengthOrder[i]], 3);
    auto send = [&](int symbol, int extra, int extraBits) {
        bits.Send(s.codeLengthTree, symbol);
        if (extraBits) bits.Put(static_cast<std::uint32_t>(extra), extraBits);
    };
    ForEachCodeLengthItem(s.literalTree.length, s.literalTree.maxSymbol + 1, send);
    ForEachCodeLengthItem(s.distanceTree.length, s.distanceTree.maxSymbol + 1, send);
    bits.Finish();
}

// A literal sends its code, and then no bits where a match sends its
// distance.
void EncodeBlock(CompressorState& s, BitWriter& bits) {
    for (std::uint32_t i = 0; i < s.tokens.count && !bits.overflow(); ++i) {
        const unsigned byte = s.tokens.bytes[i];
        const unsigned distance = s.tokens.distances[i];
        const unsigned match = MatchMask(distance);
        const int lengthCode = kLengthSymbolOf.symbol[byte];
        const unsigned symbol = (byte & ~match) | ((257u + lengthCode) & match);
        const int codeBits = s.literalTree.length[symbol];
        const unsigned lengthExtra = (byte + 3u - kLengthBase[lengthCode]) & match;
        bits.Put(s.literalTree.code[symbol] | lengthExtra << codeBits,
                 codeBits + static_cast<int>(kLengthExtra[lengthCode] & match));
        const int distanceCode = kDistanceSymbolOf.symbol[distance];
        const int distanceBits = s.distanceTree.length[distanceCode];
        const unsigned distanceSend =
            s.distanceTree.code[distanceCode] | (distance - kDistanceBase[distanceCode]) << distanceBits;
        bits.Put(distanceSend & match, static_cast<int>((distanceBits + kDistanceExtra[distanceCode]) & match));
    }
    bits.Send(s.literalTree, kEndOfBlock);
    bits.Finish();
}

std::uint8_t* NextRecord(CompressorState& s) { return s.records + s.recordBytes; }

// The length of the group's block in `slot`; 0 past the group's text.
std::uint32_t BlockLength(const CompressorState& s, std::uint32_t slot) {
    const std::uint32_t start = slot * kTextBlockSize;
    return start < s.groupTextLength ? std::min(kTextBlockSize, s.groupTextLength - start) : 0;
}

// A record of the given kind whose payload is already in place at NextRecord.
bool AddRecord(const CompressorJob& job, std::uint8_t kind, std::uint32_t words) {
    std::uint8_t* r = NextRecord(job.s);
    r[0] = kRecordHeaderSize;
    r[1] = kind;
    palmdb::SetU16BE(r + 2, words);
    job.s.recordBytes += kRecordHeaderSize + 4 * words;
    return true;
}

bool WriteCodedRecord(const CompressorJob& job, std::uint8_t kind, const BitWriter& bits) {
    for (std::uint32_t i = 0; i < bits.count(); ++i)
        palmdb::SetU32BE(NextRecord(job.s) + kRecordHeaderSize + 4 * i, job.s.words[i]);
    return AddRecord(job, kind, bits.count());
}

// The block's text as it stands; `slot` is its place in the group.
bool WriteStoredRecord(const CompressorJob& job, std::uint32_t slot) {
    std::uint8_t* payload = NextRecord(job.s) + kRecordHeaderSize;
    const std::uint32_t length = BlockLength(job.s, slot);
    std::memcpy(payload, job.s.groupText + slot * kTextBlockSize, length);
    std::uint32_t pad = (4 - length % 4) % 4;
    std::memset(payload + length, 0, pad);
    return AddRecord(job, static_cast<std::uint8_t>(kStoredBlock + pad), (length + pad) / 4);
}

bool WriteGroup(const CompressorJob& job, std::uint32_t blocks) {
    CompressorState& s = job.s;
    BuildTrees(s);
    s.recordBytes = 0;
    BitWriter tree(s.words);
    WriteTreeBits(s, tree);
    if (tree.overflow() || !WriteCodedRecord(job, kTreeRecord, tree)) return false;
    const std::uint32_t groupBytes = s.groupTokenBytes;
    s.groupTokenBytes = 0;
    if (!WriteAll(job.host, job.tokenStream, s.groupTokens, groupBytes) || !SeekTo(job.host, job.tokenStream, 0) ||
        !ReadExact(job.host, job.tokenStream, s.groupTokens, groupBytes))
        return false;
    const std::uint8_t* next = s.groupTokens;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        s.tokens.count = s.tokenCounts[i];
        std::memcpy(s.tokens.bytes, next, s.tokens.count);
        next += s.tokens.count;
        std::memcpy(s.tokens.distances, next, 2 * s.tokens.count);
        next += 2 * s.tokens.count;
        BitWriter bits(s.words);
        EncodeBlock(s, bits);
        bool written = bits.overflow() ? WriteStoredRecord(job, i)
                                       : WriteCodedRecord(job, kCodedBlock, bits);
        if (!written) return false;
    }
    return WriteAll(job.host, job.destination, s.records, s.recordBytes);
}

bool WriteDocumentHeader(const HostIoTable& host, HostFile* destination, std::uint32_t textLength,
                         std::uint32_t blocksPerGroup, std::uint32_t records) {
    std::uint8_t header[kDocumentHeaderSize] = {};
    palmdb::SetU16BE(header, kDocumentHeaderSize);
    palmdb::SetU16BE(header + 2, 1);
    const std::uint8_t constant[4] = {1, 0, 1, 0};
    std::memcpy(header + 4, constant, sizeof constant);
    palmdb::SetU32BE(header + 8, palmdb::FourCC("ToGo"));
    palmdb::SetU32BE(header + 12, textLength);
    palmdb::SetU16BE(header + 16, blocksPerGroup);
    palmdb::SetU16BE(header + 18, records);
    return WriteAll(host, destination, header, sizeof header);
}

void AppendGroupTokens(CompressorState& s) {
    std::uint8_t* end = s.groupTokens + s.groupTokenBytes;
    std::memcpy(end, s.tokens.bytes, s.tokens.count);
    std::memcpy(end + s.tokens.count, s.tokens.distances, 2 * s.tokens.count);
    s.groupTokenBytes += 3 * s.tokens.count;
}

void ClearFrequencies(CompressorState& s) {
    std::memset(s.literalFrequencies, 0, sizeof s.literalFrequencies);
    std::memset(s.distanceFrequencies, 0, sizeof s.distanceFrequencies);
}

int CompressBlocks(const CompressorJob& job, std::uint32_t textLength, std::uint32_t records) {
    CompressorState& s = job.s;
    const HostIoTable& host = job.host;
    ClearFrequencies(s);
    s.groupTokenBytes = 0;
    if (!SeekTo(host, job.tokenStream, 0)) return kCompressFailed;
    std::uint32_t blocksRead = 0;
    std::uint32_t inGroup = 0;
    if (!SeekTo(host, job.text, 0)) return kCompressFailed;
    for (std::uint32_t b = 0;; ++b) {
        if (inGroup == 0) {
            // The text is read a group at a time, one block after the other.
            const std::int64_t start = std::int64_t{b} * kTextBlockSize;
            const std::int64_t expected =
                start < textLength ? std::min<std::int64_t>(sizeof s.groupText, textLength - start) : 0;
            std::int32_t got = host.read(host.userData, job.text, sizeof s.groupText, s.groupText);
            // A read error must not pass for the end of the text.
            if (got != expected) return kCompressFailed;
            s.groupTextLength = static_cast<std::uint32_t>(got);
        }
        const std::uint32_t length = BlockLength(s, inGroup);
        if (length == 0) break;
        ++blocksRead;
        FindMatches(s.groupText + inGroup * kTextBlockSize, static_cast<int>(length), s.match, s.tokens);
        CountSymbols(s);
        s.tokenCounts[inGroup++] = s.tokens.count;
        AppendGroupTokens(s);
        if (inGroup == kBlocksPerGroup) {
            if (!WriteGroup(job, inGroup)) return kCompressFailed;
            ClearFrequencies(s);
            inGroup = 0;
            if (!SeekTo(host, job.tokenStream, 0)) return kCompressFailed;
        }
        std::uint32_t percent = (blocksRead / kBlocksPerGroup + blocksRead + 2) * 100 / records;
        if (!ReportPercent(host, static_cast<std::int32_t>(percent))) return kCompressCancelled;
    }
    if (inGroup > 0 && !WriteGroup(job, inGroup)) return kCompressFailed;
    return kCompressDone;
}

}  // namespace

std::uint32_t CountTextRecords(std::uint32_t textLength, std::uint32_t blockSize, std::uint32_t blocksPerGroup) {
    std::uint64_t blocks = (std::uint64_t{textLength} + blockSize - 1) / blockSize;
    std::uint64_t groups = (blocks + blocksPerGroup - 1) / blocksPerGroup;
    std::uint64_t records = 1 + blocks + groups;
    return records > 65535 ? 0 : static_cast<std::uint32_t>(records);
}

int CompressText(const HostIoTable& host, HostFile* textStream, HostFile* tokenStream, HostFile* destination,
                 std::uint32_t blockSize, std::uint32_t blocksPerGroup) {
    // The record layout is fixed by the handheld's reader.
    if (blockSize != kTextBlockSize || blocksPerGroup != kBlocksPerGroup) return kCompressFailed;
    std::int32_t length = SeekToEnd(host, textStream);
    if (length < 0) return kCompressFailed;
    std::uint32_t records = CountTextRecords(static_cast<std::uint32_t>(length), blockSize, blocksPerGroup);
    if (records == 0) return kCompressFailed;
    if (!WriteDocumentHeader(host, destination, static_cast<std::uint32_t>(length), blocksPerGroup, records))
        return kCompressFailed;
    ScopedBlock state(host, sizeof(CompressorState));
    if (!state) return kCompressFailed;
    CompressorJob job{host, textStream, tokenStream, destination, *state.as<CompressorState>()};
    return CompressBlocks(job, static_cast<std::uint32_t>(length), records);
}

}  // namespace ebook
