#pragma once
// The entropy-coded bits of one scan, and the Huffman decoding that reads
// them. Shared by the baseline and progressive decoders.
#include <cstdint>

#include "ByteReader.h"
#include "JpegHuffman.h"

namespace ebook::jpeg {

constexpr int kMaxWalk = 255;

// Where the n-th coded term of a block goes in natural (row-major) order.
inline constexpr std::uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Entropy-coded bits, buffered a few bytes ahead. A marker stops the
// buffering: bits run out there and the read fails, as a byte-at-a-time
// reader would fail on reaching it. At the end of the stream the last byte
// is repeated, so a truncated file decodes to the end.
class EntropyReader {
public:
    void Start(ByteReader& reader) {
        reader_ = &reader;
        buffer_ = 0;
        bits_ = 0;
        markerPending_ = false;
        appended_ = 0;
        runsAdded_ = 0;
        ended_ = false;
        repeatsBuffered_ = 0;
        startPosition_ = GetReaderPosition(reader);
    }

    // Whether the stream has ended and every bit still to come is the last
    // byte's, over and over: what a block decodes to then depends only on
    // where in that byte it starts, its phase, and no later scan can follow.
    bool Ended() const { return ended_; }
    bool Repeating() const { return ended_ && static_cast<std::uint64_t>(bits_) <= 8 * repeatsBuffered_; }
    int Phase() const { return bits_ & 7; }
    // Moves on, within the repeated byte, to the phase a decode from here
    // once ended in: the bits between are the same whichever copy of the
    // byte they come from.
    void SkipToPhase(int phase) {
        if (bits_ < 8) Fill();
        bits_ -= (bits_ - phase) & 7;
    }

    int Bit() {
        if (bits_ == 0 && !Fill()) return -1;
        --bits_;
        return static_cast<int>((buffer_ >> bits_) & 1);
    }

    // n <= 15 bits, or -1.
    std::int32_t Bits(int n) {
        if (n > 15) return -1;
        if (n == 0) return 0;
        if (bits_ < n) Fill();
        if (bits_ < n) return -1;
        bits_ -= n;
        return static_cast<std::int32_t>((buffer_ >> bits_) & ((1u << n) - 1));
    }

    // The symbol, or -1.
    int Decode(const HuffmanTable& table) {
        if (bits_ < kFastBits) Fill();
        if (bits_ >= kFastBits) {
            const std::uint16_t entry = table.fast[(buffer_ >> (bits_ - kFastBits)) & ((1u << kFastBits) - 1)];
            if (entry != 0) {
                bits_ -= entry >> 8;
                return entry & 0xFF;
            }
        }
        std::uint32_t node = 0;
        for (int walked = 0; walked < kMaxWalk; ++walked) {
            const int bit = Bit();
            if (bit < 0) return -1;
            const std::uint32_t child = bit ? table.right[node] : table.left[node];
            if (child >= kHuffmanLeaf) return static_cast<int>(child - kHuffmanLeaf);
            node = child;  // an empty child (0) is the root again
        }
        return -1;
    }

    // A run/size symbol and its value in one lookup, when both lie within
    // the buffered prefix; false sends the caller the long way.
    bool FastAc(const HuffmanTable& table, int& run, std::int32_t& value) {
        if (bits_ < kFastBits) Fill();
        if (bits_ < kFastBits) return false;
        const std::int32_t entry = table.fastAc[(buffer_ >> (bits_ - kFastBits)) & ((1u << kFastBits) - 1)];
        if (entry == 0) return false;
        bits_ -= entry & 0xFF;
        run = (entry >> 8) & 0xFF;
        value = entry >> 16;
        return true;
    }

    // A DC difference: its size category's code and the extra bits, or
    // false on a failed read.
    bool DcDifference(const HuffmanTable& table, std::int32_t& difference) {
        if (bits_ < kTermBits) Fill();
        if (bits_ >= kTermBits) {
            const std::uint16_t entry = table.fast[(buffer_ >> (bits_ - kFastBits)) & ((1u << kFastBits) - 1)];
            const int size = entry & 0xFF;
            if (entry != 0 && size <= 15) {
                bits_ -= entry >> 8;
                difference = 0;
                if (size != 0) {
                    bits_ -= size;
                    difference = Extend(static_cast<std::int32_t>((buffer_ >> bits_) & ((1u << size) - 1)), size);
                }
                return true;
            }
        }
        const int size = Decode(table);
        if (size < 0) return false;
        difference = 0;
        if (size != 0) {
            difference = ReceiveExtend(size);
            if (difference == 0) return false;
        }
        return true;
    }

    // The AC terms of one sequential block into coefficients (natural
    // order, zeroed by the caller) when kKeep, else only read past (a
    // separate loop, so that the kept one has the registers to itself):
    // false on a failed read or a run past the block's end. Short codes and
    // their extra bits are read with the buffer held in registers, which is
    // where a decode spends most of its time: both at once by one lookup
    // when they fit its prefix, else the code by lookup and the bits after
    // it straight from the buffer, which holds enough for any of them.
    template <bool kKeep>
    bool AcTerms(const HuffmanTable& table, std::int16_t* coefficients) {
        const std::int32_t* const fastAc = table.fastAc;
        const std::uint16_t* const fast = table.fast;
        std::uint64_t buffer = buffer_;
        int bits = bits_;
        for (int k = 1; k < 64; ++k) {
            if (bits < kTermBits) {
                bits_ = bits;
                Fill();
                buffer = buffer_;
                bits = bits_;
            }
            if (bits >= kTermBits) {
                const std::uint32_t prefix = static_cast<std::uint32_t>(buffer >> (bits - kFastBits)) & ((1u << kFastBits) - 1);
                const std::int32_t entry = fastAc[prefix];
                if (entry != 0) {
                    bits -= entry & 0xFF;
                    k += (entry >> 8) & 0xFF;
                    if (k > 63) {
                        bits_ = bits;
                        return false;
                    }
                    if (kKeep) coefficients[kZigzag[k]] = static_cast<std::int16_t>(entry >> 16);
                    continue;
                }
                const std::uint16_t code = fast[prefix];
                if (code != 0) {
                    bits -= code >> 8;
                    const int run = (code >> 4) & 15;
                    const int size = code & 15;
                    if (size == 0) {
                        bits_ = bits;
                        if (run != 15) return true;
                        k += 15;
                        continue;
                    }
                    k += run;
                    if (k > 63) {
                        bits_ = bits;
                        return false;
                    }
                    bits -= size;
                    const std::int32_t value = Extend(static_cast<std::int32_t>((buffer >> bits) & ((1u << size) - 1)), size);
                    if (kKeep) coefficients[kZigzag[k]] = static_cast<std::int16_t>(value);
                    continue;
                }
            }
            bits_ = bits;
            const int symbol = Decode(table);
            if (symbol < 0) return false;
            const int run = symbol >> 4;
            const int size = symbol & 15;
            if (size == 0) {
                if (run != 15) return true;
                k += 15;
            } else {
                k += run;
                if (k > 63) return false;
                const std::int32_t value = ReceiveExtend(size);
                if (value == 0) return false;
                if (kKeep) coefficients[kZigzag[k]] = static_cast<std::int16_t>(value);
            }
            buffer = buffer_;
            bits = bits_;
        }
        bits_ = bits;
        return true;
    }

    // T.81's EXTEND of s bits; never 0, so 0 is a failed read.
    std::int32_t ReceiveExtend(int s) {
        const std::int32_t value = Bits(s);
        if (value < 0) return 0;
        return Extend(value, s);
    }

    // The restart marker that must come now: the bits left of the current
    // byte are dropped; buffered data bytes or anything but RST0-7 fail.
    bool Restart() {
        bits_ -= bits_ % 8;
        if (bits_ != 0) return false;
        int marker;
        if (markerPending_) {
            marker = marker_;
        } else {
            do marker = ReadByte(*reader_);
            while (marker == 0xFF);
        }
        buffer_ = 0;
        markerPending_ = false;
        appended_ = 0;
        runsAdded_ = 0;
        ended_ = false;
        repeatsBuffered_ = 0;
        startPosition_ = GetReaderPosition(*reader_);
        return marker >= 0xD0 && marker <= 0xD7;
    }

    // Puts the reader just after the last byte the bits came from, where
    // the marker loop between scans starts.
    void Rewind() {
        const std::uint32_t consumed = appended_ - static_cast<std::uint32_t>(bits_ / 8);
        if (consumed == 0) {
            SetReaderPosition(*reader_, startPosition_);
            return;
        }
        // The run holding the last consumed byte: the oldest of those that
        // end at it or after it.
        std::uint32_t newest = runsAdded_;
        while (newest > 1 && runsAdded_ - newest < kRing - 1 && runs_[(newest - 2) % kRing].endAppended >= consumed)
            --newest;
        const Run& run = runs_[(newest - 1) % kRing];
        SetReaderPosition(*reader_, run.endPosition - (run.endAppended - consumed));
    }

private:
    // Enough buffered bits for any short code and the extra bits after it.
    static constexpr int kTermBits = kFastBits + 15;

    static std::int32_t Extend(std::int32_t raw, int s) { return raw < (1 << (s - 1)) ? raw - (1 << s) + 1 : raw; }

    // The last few runs of bytes appended, each contiguous in the stream,
    // for finding where a consumed byte lay. The buffer holds at most eight
    // bytes, so the runs that hold them are among the last nine.
    static constexpr std::uint32_t kRing = 16;
    struct Run {
        std::uint32_t endAppended;  // bytes appended up to the run's end
        std::uint32_t endPosition;  // the stream just after the run
    };
    void AddRun(std::uint32_t count, std::uint32_t endPosition) {
        appended_ += count;
        runs_[runsAdded_++ % kRing] = {appended_, endPosition};
    }

    bool Fill() {
        while (bits_ <= 56 && !markerPending_) {
            if (TakeRun()) continue;
            int byte = ReadByte(*reader_);
            if (byte == 0xFF) {
                do byte = ReadByte(*reader_);
                while (byte == 0xFF);
                if (byte == 0) {
                    byte = 0xFF;
                } else if (byte > 0) {
                    markerPending_ = true;
                    marker_ = byte;
                    break;
                }
            }
            if (byte < 0) {
                byte = last_;
                // A failed read repeats the byte once; only the stream's end
                // repeats it for good.
                if (reader_->position >= reader_->length) ended_ = true;
                if (ended_) ++repeatsBuffered_;
            } else {
                last_ = static_cast<std::uint8_t>(byte);
            }
            buffer_ = (buffer_ << 8) | static_cast<std::uint8_t>(byte);
            bits_ += 8;
            AddRun(1, GetReaderPosition(*reader_));
        }
        return bits_ > 0;
    }

    // As many bytes as the buffer has room for, straight from the reader's
    // window, up to the first 0xFF (stuffing or a marker, which take the
    // byte-at-a-time way); false when the window holds none of them.
    bool TakeRun() {
        ByteReader& r = *reader_;
        const std::uint32_t offset = r.position - r.windowStart;
        if (r.position < r.windowStart || offset >= r.windowLength) return false;
        const std::uint8_t* bytes = r.window + offset;
        const std::uint32_t room = static_cast<std::uint32_t>(64 - bits_) / 8;
        const std::uint32_t held = r.windowLength - offset;
        const std::uint32_t count = room < held ? room : held;
        std::uint64_t buffer = buffer_;
        std::uint32_t taken = 0;
        for (; taken < count && bytes[taken] != 0xFF; ++taken) buffer = (buffer << 8) | bytes[taken];
        if (taken == 0) return false;
        buffer_ = buffer;
        AddRun(taken, r.position + taken);
        bits_ += 8 * static_cast<int>(taken);
        r.position += taken;
        last_ = bytes[taken - 1];
        return true;
    }

    ByteReader* reader_ = nullptr;
    std::uint64_t buffer_ = 0;
    int bits_ = 0;
    bool markerPending_ = false;
    int marker_ = 0;
    std::uint8_t last_ = 0;
    std::uint32_t appended_ = 0;
    std::uint32_t startPosition_ = 0;
    std::uint32_t runsAdded_ = 0;
    Run runs_[kRing] = {};
    bool ended_ = false;
    std::uint64_t repeatsBuffered_ = 0;  // repeated bytes appended since the end
};

}  // namespace ebook::jpeg
