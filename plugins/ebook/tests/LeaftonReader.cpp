/*
 * Takes a book database or a bare stream of text records apart byte by byte and turns the text,
 * link and name records back into plain values a test can compare. A database goes through
 * ReadLeaftonBook and a bare stream through SplitTextRecords; both yield TextRecords for
 * DecodeText, which keeps the latest tree record and passes it with each coded block to
 * InflateBlock. Malformed containers are reported as test failures with a partial result, whereas
 * a tree that ends early or holds a bad code throws.
 */
#include "LeaftonReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

// Payload words are stored big-endian with the stream's first bit in the
// word's low bit.
class PayloadBits {
public:
    explicit PayloadBits(const Bytes& payload) : payload_(payload) {}
    // Index 33 falls in word 1, bytes 4 to 7, and is bit 1 of that word, so it comes from byte 7,
    // the low byte of a big-endian word. A word must be complete to be read, so the size() bits
    // are all readable only when the payload is a multiple of four bytes long.
    int Bit(std::size_t index) const {
        std::size_t word = index / 32;
        if (word * 4 + 4 > payload_.size()) throw std::out_of_range("tree record ends early");
        std::uint32_t w = palmdb::GetU32BE(payload_.data() + word * 4);
        return (w >> (index % 32)) & 1;
    }
    // The first bit read is the lowest of the result: bits 1, 0, 1 give 5. The caller's position
    // moves on by count.
    std::uint32_t Take(std::size_t& at, int count) const {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(Bit(at++)) << i;
        return value;
    }
    std::size_t size() const { return payload_.size() * 8; }

private:
    // Held by reference, so the payload must outlive this object.
    const Bytes& payload_;
};

// Packs bits into bytes from the low end up, the order deflate reads them in. Each eighth bit
// opens a fresh zero byte, so the unused high bits of the last byte stay zero.
class DeflateSink {
public:
    void Put(int bit) {
        if (count_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(bit << (count_ % 8));
        ++count_;
    }
    Bytes& bytes() { return bytes_; }

private:
    Bytes bytes_;
    std::size_t count_ = 0;
};

}  // namespace

// The record count sits at offset 76 and the list of 8-byte entries begins at 78, each led by its
// record's offset. A record ends where the next one starts and the last ends with the file:
// offsets 100 and 140 in a 200-byte file give records of 40 and 60 bytes.
std::vector<Bytes> SplitRecords(const Bytes& database) {
    std::vector<Bytes> records;
    if (database.size() < 78) {
        ADD_FAILURE() << "no database header";
        return records;
    }
    std::size_t count = palmdb::GetU16BE(database.data() + 76);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t start = palmdb::GetU32BE(database.data() + 78 + 8 * i);
        std::uint32_t end = i + 1 < count ? palmdb::GetU32BE(database.data() + 78 + 8 * (i + 1))
                                          : static_cast<std::uint32_t>(database.size());
        // Equal offsets are accepted and give an empty record. On a bad range the records found so
        // far are still returned.
        if (start > end || end > database.size()) {
            ADD_FAILURE() << "record " << i << " out of the file";
            return records;
        }
        records.emplace_back(database.begin() + start, database.begin() + end);
    }
    return records;
}

std::vector<TextRecord> SplitTextRecords(const Bytes& stream, std::size_t start) {
    std::vector<TextRecord> records;
    for (std::size_t at = start; at + 4 <= stream.size();) {
        // The length covers the header too: a first byte of 4 and a count of 10 make 44 bytes, of
        // which 40 are payload.
        std::size_t length = stream[at] + 4u * palmdb::GetU16BE(stream.data() + at + 2);
        if (at + length > stream.size()) {
            ADD_FAILURE() << "text record runs past the end";
            break;
        }
        records.push_back({stream[at + 1], Bytes(stream.begin() + at + 4, stream.begin() + at + length)});
        at += length;
    }
    return records;
}

LeaftonBook ReadLeaftonBook(const Bytes& database) {
    LeaftonBook book;
    book.records = SplitRecords(database);
    if (book.records.empty()) return book;
    book.recordZero = book.records[0];
    // This field is the index of the first record after the text, so a value of 5 makes records 1
    // to 4 the text.
    std::size_t firstExtra = palmdb::GetU16BE(book.recordZero.data() + 18);
    for (std::size_t i = 1; i < firstExtra && i < book.records.size(); ++i) {
        const Bytes& r = book.records[i];
        EXPECT_EQ(r.size(), 4u + 4u * palmdb::GetU16BE(r.data() + 2)) << "record " << i;
        book.textRecords.push_back({r[1], Bytes(r.begin() + 4, r.end())});
    }
    return book;
}

// Walks the code-length section of a dynamic deflate block without building the final codes, just
// to find where it ends. InflateBlock needs that point because the coded block must follow the
// last meaningful bit directly.
std::size_t TreeBitLength(const Bytes& treePayload) {
    // Deflate sends the lengths of the code-length code in this order; those not sent stay zero,
    // meaning the symbol is unused.
    static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    PayloadBits bits(treePayload);
    std::size_t at = 0;
    int literals = static_cast<int>(bits.Take(at, 5)) + 257;
    int distances = static_cast<int>(bits.Take(at, 5)) + 1;
    int codeLengthCodes = static_cast<int>(bits.Take(at, 4)) + 4;
    std::array<int, 19> lengths{};
    for (int i = 0; i < codeLengthCodes; ++i) lengths[kOrder[i]] = static_cast<int>(bits.Take(at, 3));
    // Canonical decoding, reading the code's bits first to last.
    std::array<int, 8> countOf{};
    for (int l : lengths) ++countOf[l];
    // Unused symbols take no code, so they must not push up the first code of length 1.
    countOf[0] = 0;
    std::array<int, 9> firstCode{};
    // With one code of length 1 and two of length 2, the first codes are 0 and (0 + 1) << 1 = 2,
    // which makes the codes 0, 10 and 11.
    for (int len = 1, code = 0; len <= 7; ++len) {
        code = (code + countOf[len - 1]) << 1;
        firstCode[len] = code;
    }
    auto decode = [&]() {
        int code = 0;
        for (int len = 1; len <= 7; ++len) {
            // Huffman codes arrive with their highest bit first, unlike the plain numbers that
            // Take reads. Symbols of equal length own consecutive codes in symbol order, which is
            // why next steps up with each match on length.
            code = (code << 1) | bits.Bit(at++);
            int next = firstCode[len];
            for (int s = 0; s < 19; ++s) {
                if (lengths[s] != len) continue;
                if (next == code) return s;
                ++next;
            }
        }
        throw std::runtime_error("bad code-length code");
    };
    // Literal and distance lengths form one run, and a repeat may cross from one to the other.
    // Symbols below 16 stand for one length, 16 for 3 to 6, 17 for 3 to 10 and 18 for 11 to 138;
    // symbol 18 with extra bits of 9 adds 20.
    for (int sent = 0; sent < literals + distances;) {
        int symbol = decode();
        if (symbol < 16)
            sent += 1;
        else if (symbol == 16)
            sent += 3 + static_cast<int>(bits.Take(at, 2));
        else if (symbol == 17)
            sent += 3 + static_cast<int>(bits.Take(at, 3));
        else
            sent += 11 + static_cast<int>(bits.Take(at, 7));
    }
    return at;
}

// Builds a one-block deflate stream from the header bits, the tree's meaningful bits and the coded
// block. Filler bits after the block do no harm because inflate stops at the end-of-block code.
// When inflating fails, text holds whatever was produced up to then.
bool InflateBlock(const Bytes& treePayload, const Bytes& blockPayload, std::string& text) {
    DeflateSink sink;
    sink.Put(1);  // last block
    sink.Put(0);  // dynamic Huffman codes: type 2, low bit first
    sink.Put(1);
    PayloadBits tree(treePayload);
    for (std::size_t i = 0, n = TreeBitLength(treePayload); i < n; ++i) sink.Put(tree.Bit(i));
    PayloadBits block(blockPayload);
    for (std::size_t i = 0; i < block.size(); ++i) sink.Put(block.Bit(i));

    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum expected.
    if (inflateInit2(&z, -15) != Z_OK) return false;
    // A block must fit in this buffer whole: Z_FINISH with no room left does not report
    // Z_STREAM_END, so longer text counts as a failure.
    Bytes out(8192);
    z.next_in = sink.bytes().data();
    z.avail_in = static_cast<uInt>(sink.bytes().size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    std::size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    text.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
    return status == Z_STREAM_END;
}

// Kind 1 sets the tree for the coded blocks after it and adds no text, kind 2 is a coded block,
// and kinds 4 to 7 are stored text. The order of the records therefore matters.
std::string DecodeText(const std::vector<TextRecord>& records) {
    std::string text;
    const Bytes* tree = nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TextRecord& r = records[i];
        if (r.kind == 1) {
            tree = &r.payload;
        } else if (r.kind == 2) {
            std::string block;
            // A coded block ahead of any tree fails here without calling InflateBlock.
            EXPECT_TRUE(tree && InflateBlock(*tree, r.payload, block)) << "text record " << i + 1;
            text += block;
        } else if (r.kind >= 4 && r.kind <= 7) {
            // Stored text is filled up at its end, and the kind tells by how much: kind 6 drops
            // the last 2 bytes.
            std::size_t pad = r.kind - 4u;
            text.append(r.payload.begin(), r.payload.end() - static_cast<std::ptrdiff_t>(pad));
        } else {
            ADD_FAILURE() << "record kind " << int(r.kind);
        }
    }
    return text;
}

// A record holds the high half of the first start, the high half of the end, the count n, n + 1
// low halves, n lengths, n reserved bytes and n 32-bit targets, 8 + 8n bytes in total. Lengths are
// single bytes, so a segment covers at most 255 positions.
std::vector<LinkSegment> DecodeLinkRecords(const std::vector<Bytes>& records) {
    std::vector<LinkSegment> segments;
    for (const Bytes& r : records) {
        if (r.size() < 8) {
            ADD_FAILURE() << "link record too short";
            continue;
        }
        const std::size_t n = palmdb::GetU16BE(r.data() + 4);
        EXPECT_EQ(8 + 8 * n, r.size()) << "link record size";
        // An empty record has to be skipped, since the end check below looks at the last segment
        // added.
        if (r.size() != 8 + 8 * n || n == 0) continue;
        std::uint32_t high = palmdb::GetU16BE(r.data());
        std::uint32_t previousLow = 0;
        const std::uint8_t* lows = r.data() + 6;
        const std::uint8_t* lengths = lows + 2 * n + 2;
        const std::uint8_t* reserved = lengths + n;
        const std::uint8_t* targets = reserved + n;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t low = palmdb::GetU16BE(lows + 2 * i);
            // Segments start strictly later one after another, and fillers
            // keep them at most 65536 apart: an equal low half is a wrap.
            if (i > 0 && low <= previousLow) ++high;
            previousLow = low;
            EXPECT_EQ(0, reserved[i]);
            segments.push_back({high << 16 | low, lengths[i], palmdb::GetU32BE(targets + 4 * i)});
        }
        // The extra low half after the n starts belongs to the end position, which must be exactly
        // where the last segment stops.
        const std::uint32_t end = static_cast<std::uint32_t>(palmdb::GetU16BE(r.data() + 2)) << 16 |
                                  palmdb::GetU16BE(lows + 2 * n);
        EXPECT_EQ(end, segments.back().start + segments.back().length) << "end of the link record";
    }
    return segments;
}

std::vector<std::string> DecodeSpecialNames(const std::vector<Bytes>& records) {
    // The empty entry makes a name's index equal its number, and numbering runs on from one record
    // to the next.
    std::vector<std::string> names{""};
    for (const Bytes& r : records) {
        if (r.size() < 8 || palmdb::GetU16BE(r.data()) != 8 || palmdb::GetU16BE(r.data() + 2) != 0) {
            ADD_FAILURE() << "special-name record header";
            continue;
        }
        const std::size_t count = palmdb::GetU16BE(r.data() + 4);
        const std::size_t bytes = palmdb::GetU16BE(r.data() + 6);
        EXPECT_EQ(8 + bytes, r.size());
        EXPECT_LE(bytes, 4096u);
        std::size_t at = 8;
        for (std::size_t i = 0; i < count && at < r.size(); ++i) {
            // Names are length-prefixed, so a 3-letter name takes 4 bytes.
            const std::size_t length = r[at];
            if (at + 1 + length > r.size()) {
                ADD_FAILURE() << "name runs past the record";
                break;
            }
            names.emplace_back(r.begin() + at + 1, r.begin() + at + 1 + length);
            at += 1 + length;
        }
        EXPECT_EQ(8 + bytes, at) << "names fill the record";
    }
    return names;
}

// The names are NUL-terminated and padded to an even length before the targets. The flag says
// whether the byte count in the header includes that pad: "ab" and "c" take 5 bytes, the targets
// start at 14, and the count must be 6 with the flag and 5 without.
LinkList DecodeLinkList(const Bytes& r, bool nameBytesCountPad) {
    LinkList list;
    if (r.size() < 8 || palmdb::GetU16BE(r.data()) != 8) {
        ADD_FAILURE() << "link list header";
        return list;
    }
    const std::size_t count = palmdb::GetU16BE(r.data() + 4);
    const std::size_t bytes = palmdb::GetU16BE(r.data() + 6);
    std::size_t at = 8;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = at;
        while (end < r.size() && r[end] != 0) ++end;
        if (end >= r.size()) {
            ADD_FAILURE() << "list name without its NUL";
            return list;
        }
        list.names.emplace_back(r.begin() + at, r.begin() + end);
        at = end + 1;
    }
    const std::size_t names = at - 8;
    if (names & 1) {
        EXPECT_EQ(0, r[at]) << "pad byte";
        ++at;
    }
    EXPECT_EQ(bytes, nameBytesCountPad ? at - 8 : names) << "name bytes";
    EXPECT_EQ(at + 4 * count, r.size()) << "one target per name";
    // Stops at the end of a short record, so there can then be fewer targets than names.
    for (std::size_t i = 0; i < count && at + 4 <= r.size(); ++i, at += 4)
        list.targets.push_back(palmdb::GetU32BE(r.data() + at));
    return list;
}

// A linear congruential generator in wrapping unsigned arithmetic picks the words, so the same
// seed gives the same text everywhere, and a shorter text is a prefix of a longer one. The final
// cut may fall inside a word.
std::string SampleProse(std::size_t length, std::uint32_t seed) {
    static const char* kWords[] = {"the",  "handheld", "reads", "a",     "book",   "of",    "many",
                                   "pages", "while",   "its",   "owner", "waits",  "for",   "the",
                                   "train", "and",     "every", "word",  "counts", "twice", "here"};
    std::string text;
    std::uint32_t state = seed;
    while (text.size() < length) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
        text += ((state >> 8) % 11 == 0) ? ".\n" : " ";
    }
    text.resize(length);
    return text;
}

// Only standard output is captured, and it is read to its end before pclose waits for the command.
// Any status other than 0 fails the test, but the output is still returned.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// Makes the scratch directory if needed; the named file itself is not created.
std::string ScratchPath(const std::string& name) {
    std::filesystem::create_directories(LS_EBOOK_SCRATCH);
    return std::string(LS_EBOOK_SCRATCH) + "/" + name;
}

}  // namespace ebook::test
