#pragma once
// An independent reader of Leafton databases for the tests: the container is
// parsed here from its byte layout, and every coded text block is inflated
// by zlib after its bits are spliced behind a deflate block header.
#include <cstdint>
#include <string>
#include <vector>

#include "TestHost.h"

namespace ebook::test {

struct TextRecord {
    std::uint8_t kind = 0;
    Bytes payload;  // without the 4-byte header
};

struct LeaftonBook {
    Bytes recordZero;
    std::vector<TextRecord> textRecords;  // records 1 to the end of the text
    std::vector<Bytes> records;           // every record, by the record list
};

// Records by the list; fails the current test on a malformed file.
std::vector<Bytes> SplitRecords(const Bytes& database);

LeaftonBook ReadLeaftonBook(const Bytes& database);

// Text records as the compressor wrote them: record 0 then the rest.
std::vector<TextRecord> SplitTextRecords(const Bytes& stream, std::size_t start);

// The number of bits of a tree record's payload that carry the code lengths.
std::size_t TreeBitLength(const Bytes& treePayload);

// Inflates a coded block with its group's tree; empty optional text on error.
bool InflateBlock(const Bytes& treePayload, const Bytes& blockPayload, std::string& text);

// The whole text, coded blocks through zlib and stored blocks as they are.
std::string DecodeText(const std::vector<TextRecord>& records);

// Link records: text segments and their targets, with every position made
// whole again by counting the wrap-arounds of its low half.
struct LinkSegment {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t target;
    bool operator==(const LinkSegment&) const = default;
};
std::vector<LinkSegment> DecodeLinkRecords(const std::vector<Bytes>& records);

// Names of the reader's own pages, numbered from 1 across the records
// (entry 0 of the result is the empty name 0).
std::vector<std::string> DecodeSpecialNames(const std::vector<Bytes>& records);

// A GLOBAL or DOCUMENT list.
struct LinkList {
    std::vector<std::string> names;
    std::vector<std::uint32_t> targets;
};
LinkList DecodeLinkList(const Bytes& record, bool nameBytesCountPad);

// Deterministic text that reads a little like prose.
std::string SampleProse(std::size_t length, std::uint32_t seed = 1);

// Runs a command and returns its standard output; fails the test on error.
std::string RunCommand(const std::string& command);

std::string ScratchPath(const std::string& name);

}  // namespace ebook::test
