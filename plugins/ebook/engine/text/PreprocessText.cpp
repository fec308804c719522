/*
 * Applies line-break and tab settings to text arriving in chunks and moves each bookmark from its
 * input offset to the matching output position. PreprocessText copies plain stretches whole and
 * sends the other bytes one by one through ProcessByte; both paths end in a ChunkWriter that is
 * flushed before the chunk returns. PreprocessState carries the counts, the next bookmark and any
 * held line break from chunk to chunk. InitPreprocessState must therefore come before the first
 * chunk, and FinishBookmarks after the last.
 */
#include "PreprocessText.h"

#include <algorithm>
#include <cstring>

#include "HostCalls.h"

namespace ebook {
namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kTab = 9;

// Output of one chunk, collected so that runs reach the stream in few writes.
class ChunkWriter {
public:
    explicit ChunkWriter(PreprocessState& state) : state_(state) {}

    // The position counts bytes accepted into the buffer, not bytes written, so bookmarks are
    // right before a flush. A full buffer is emptied only when the next byte arrives, which leaves
    // the last part to an explicit Flush.
    bool Put(std::uint8_t byte) {
        if (used_ == sizeof buffer_ && !Flush()) return false;
        buffer_[used_++] = byte;
        ++state_.outputPosition;
        return true;
    }

    bool PutRun(const std::uint8_t* bytes, std::size_t count) {
        state_.outputPosition += static_cast<std::uint32_t>(count);
        while (count > 0) {
            if (used_ == sizeof buffer_ && !Flush()) return false;
            std::size_t take = std::min(count, sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, bytes, take);
            used_ += take;
            bytes += take;
            count -= take;
        }
        return true;
    }

    bool Repeat(std::uint8_t byte, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i)
            if (!Put(byte)) return false;
        return true;
    }

    bool Flush() {
        bool ok = WriteAll(*state_.host, state_.output, buffer_, used_);
        used_ = 0;
        return ok;
    }

private:
    PreprocessState& state_;
    std::uint8_t buffer_[16384];
    std::size_t used_ = 0;
};

// An input byte is settled: bookmarks at its offset move to where its output
// begins (for a dropped byte, where the next output byte will go).
void Settle(PreprocessState& s) {
    // Several bookmarks may share one offset, hence the loop. The next entry's input offset is
    // read before that entry is overwritten, and -1 ends the loop because the unsigned count never
    // equals it. The table must be sorted: an offset already passed would never match and would
    // hold up those after it.
    while (s.nextBookmarkOffset == s.inputCount) {
        s.bookmarks->entries[s.nextBookmark].offset = s.outputPosition;
        ++s.nextBookmark;
        s.nextBookmarkOffset =
            s.nextBookmark < s.bookmarks->count ? s.bookmarks->entries[s.nextBookmark].offset : -1;
    }
    ++s.inputCount;
}

// Line breaks win over spaces when both are set. A count of 0 drops the tab, and a negative one
// turns that rule off.
bool ApplyTabRule(const TextOptions& o, ChunkWriter& out, std::uint8_t byte) {
    if (byte != kTab) return out.Put(byte);
    if (o.tabLineBreaks >= 0) return out.Repeat(kLF, o.tabLineBreaks);
    if (o.tabSpaces >= 0) return out.Repeat(' ', o.tabSpaces);
    return out.Put(byte);
}

// Text byte in state 0 when single breaks are being converted.
bool TextByte(PreprocessState& s, ChunkWriter& out, std::uint8_t byte) {
    const TextOptions& o = s.options;
    // The break is neither written nor settled until the next byte shows whether it stands alone,
    // so inputCount lags behind the bytes read while a break is held.
    if (byte == kCR && !o.convertCRtoLF) {
        s.state = kHeldCR;
        return true;
    }
    if (byte == kLF || byte == kCR) {
        s.state = kHeldLF;
        return true;
    }
    Settle(s);
    return ApplyTabRule(o, out, byte);
}

// A held single break followed by text: the break becomes N spaces.
bool ResolveSingleBreak(PreprocessState& s, ChunkWriter& out, int heldBytes, std::uint8_t byte) {
    // Settling the first held byte before the spaces puts its bookmark on the first space. The LF
    // of a held CR LF settles after them, so its bookmark lands on the following text.
    Settle(s);
    if (!out.Repeat(' ', s.options.singleBreakSpaces)) return false;
    for (int i = 1; i < heldBytes; ++i) Settle(s);
    s.state = kInText;
    return TextByte(s, out, byte);
}

bool PutSettled(PreprocessState& s, ChunkWriter& out, std::uint8_t byte) {
    Settle(s);
    return out.Put(byte);
}

// With singleBreakSpaces at 1, "a LF b" becomes "a b", while "a LF LF b" keeps both breaks. CR LF
// counts as one break unless CRs are converted; then the CR is held as an LF, and the LF after it
// makes a run of two.
bool ConvertBreaks(PreprocessState& s, ChunkWriter& out, std::uint8_t byte) {
    const bool convert = s.options.convertCRtoLF != 0;
    const bool isCR = byte == kCR;
    const bool lineFeedLike = byte == kLF || (isCR && convert);
    switch (s.state) {
    case kHeldCR:
        if (isCR) {
            s.state = kBreakRun;
            return PutSettled(s, out, kCR) && PutSettled(s, out, kCR);
        }
        if (byte == kLF) {
            s.state = kHeldCRLF;
            return true;
        }
        return ResolveSingleBreak(s, out, 1, byte);
    case kHeldLF:
        if (isCR && !convert) {
            s.state = kBreakRun;
            return PutSettled(s, out, kLF) && PutSettled(s, out, kCR);
        }
        if (lineFeedLike) {
            s.state = kBreakRun;
            return PutSettled(s, out, kLF) && PutSettled(s, out, kLF);
        }
        return ResolveSingleBreak(s, out, 1, byte);
    case kHeldCRLF:
        if (isCR || byte == kLF) {
            s.state = kBreakRun;
            return PutSettled(s, out, kCR) && PutSettled(s, out, kLF) && PutSettled(s, out, byte);
        }
        return ResolveSingleBreak(s, out, 2, byte);
    case kBreakRun:
        if (isCR) return PutSettled(s, out, convert ? kLF : kCR);
        if (byte == kLF) return PutSettled(s, out, kLF);
        s.state = kInText;
        return TextByte(s, out, byte);
    default:
        return TextByte(s, out, byte);
    }
}

bool ProcessByte(PreprocessState& s, ChunkWriter& out, std::uint8_t byte) {
    const TextOptions& o = s.options;
    if ((byte == kCR && o.removeCR) || (byte == kLF && o.removeLF)) {
        Settle(s);
        return true;
    }
    if (o.singleBreakSpaces >= 0) return ConvertBreaks(s, out, byte);
    // Without single-break conversion nothing is ever held, so each byte settles at once, before
    // its output moves the position.
    Settle(s);
    if (byte == kCR && o.convertCRtoLF) return out.Put(kLF);
    if (byte == 0) return true;
    return ApplyTabRule(o, out, byte);
}

// Bytes from `bytes` that every setting passes through as they are: up to
// the next break, tab, zero byte or bookmark.
std::size_t PlainRun(const PreprocessState& s, const std::uint8_t* bytes, std::size_t length) {
    // After a break the next byte has to go through ConvertBreaks, which may owe spaces and must
    // reset the state.
    if (s.options.singleBreakSpaces >= 0 && s.state != kInText) return 0;
    if (s.nextBookmarkOffset >= 0)
        length = std::min<std::size_t>(length, static_cast<std::size_t>(s.nextBookmarkOffset - s.inputCount));
    std::size_t n = 0;
    // Eight bytes at a time while none of them is below 14, where the four
    // bytes that stop a run lie.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    for (; n + 8 <= length; n += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + n, 8);
        // Subtracting 14 sets the top bit of a byte below 14 (13 gives 0xFF), and ~word rules out
        // bytes from 0x80 up. Harmless low values such as 12 also end this loop; the byte loop
        // below passes them and finishes the run.
        if ((word - kOnes * 14) & ~word & kOnes * 0x80) break;
    }
    while (n < length && bytes[n] != kCR && bytes[n] != kLF && bytes[n] != kTab && bytes[n] != 0) ++n;
    return n;
}

}  // namespace

TextOptions TextOptionsOf(const OptionBlock& options) {
    TextOptions o;
    o.removeCR = options.removeCR;
    o.removeLF = options.removeLF;
    o.convertCRtoLF = options.convertCRtoLF;
    o.singleBreakSpaces = options.singleBreakSpaces;
    o.tabLineBreaks = options.tabLineBreaks;
    o.tabSpaces = options.tabSpaces;
    return o;
}

void InitPreprocessState(PreprocessState& state, const HostIoTable& host, HostFile* output,
                         const TextOptions& options, BookmarkTable* bookmarks) {
    state = PreprocessState{};
    state.host = &host;
    state.output = output;
    state.options = options;
    state.bookmarks = bookmarks;
    if (bookmarks && bookmarks->count > 0) state.nextBookmarkOffset = bookmarks->entries[0].offset;
}

int PreprocessText(PreprocessState& state, const std::uint8_t* bytes, std::size_t length) {
    ChunkWriter out(state);
    for (std::size_t i = 0; i < length;) {
        if (std::size_t run = PlainRun(state, bytes + i, length - i)) {
            if (!out.PutRun(bytes + i, run)) return 0;
            // The run ends before the next bookmark, so the count can jump without Settle. With
            // inputCount 4 and a bookmark at 10, at most six bytes are copied, and the byte at 10
            // goes through ProcessByte.
            state.inputCount += static_cast<std::uint32_t>(run);
            i += run;
        } else if (!ProcessByte(state, out, bytes[i++])) {
            return 0;
        }
    }
    return out.Flush() ? 1 : 0;
}

void FinishBookmarks(PreprocessState& state) {
    if (!state.bookmarks) return;
    // A bookmark exactly at the end of the input also gets here, since no byte was settled at its
    // offset.
    for (; state.nextBookmark < state.bookmarks->count; ++state.nextBookmark)
        state.bookmarks->entries[state.nextBookmark].offset = state.outputPosition;
    state.nextBookmarkOffset = -1;
}

}  // namespace ebook
