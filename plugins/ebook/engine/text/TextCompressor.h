#pragma once
// The text records of a Leafton document: deflate's matching and Huffman
// codes, cut into blocks that a handheld can decode one at a time.
#include <cstdint>

#include "HostIo.h"

namespace ebook {

constexpr std::uint32_t kTextBlockSize = 4096;
constexpr std::uint32_t kBlocksPerGroup = 8;
constexpr std::uint32_t kDocumentHeaderSize = 64;
constexpr std::uint32_t kMaxPayloadWords = 1024;

enum CompressResult : int { kCompressDone = 0, kCompressCancelled = 1, kCompressFailed = 2 };

enum TextRecordKind : std::uint8_t {
    kTreeRecord = 1,
    kCodedBlock = 2,
    kStoredBlock = 4,  // 5, 6, 7: stored with 1, 2 or 3 pad bytes
};

// Records up to the end of the text (record 0, blocks, tree records); 0 when
// a database could not hold them.
std::uint32_t CountTextRecords(std::uint32_t textLength, std::uint32_t blockSize, std::uint32_t blocksPerGroup);

// Writes record 0 and the text records at the destination's position.
int CompressText(const HostIoTable& host, HostFile* textStream, HostFile* tokenStream, HostFile* destination,
                 std::uint32_t blockSize, std::uint32_t blocksPerGroup);

}  // namespace ebook
