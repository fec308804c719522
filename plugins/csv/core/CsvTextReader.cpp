#include "CsvTextReader.h"

#include <algorithm>
#include <cstring>

namespace csvcore {
namespace {
constexpr char kCtrlZ = 0x1A;
}  // namespace

CsvTextReader::CsvTextReader(InputFile& input) : input_(input) {}

// Appends the next read to what is buffered. What is left of the buffer is
// moved to its front only when a whole read no longer fits behind it, and the
// buffer grows only when a line longer than half of it is pending: a line is
// read without moving the rest of the buffer, and a reader made per pass and
// per file costs one block of one read's size unless a longer line is wanted.
void CsvTextReader::ReadMore() {
    if (capacity_ - end_ < kInputChunk) {
        if (pos_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        if (capacity_ - end_ < kInputChunk / 2) Grow();
    }
    char* at = buffer_.get() + end_;
    std::size_t got = input_.Read(reinterpret_cast<std::uint8_t*>(at), std::min(capacity_ - end_, kInputChunk));
    if (got == 0) {
        failed_ = input_.Failed();
        atEnd_ = true;
        return;
    }
    if (const void* ctrlZ = std::memchr(at, kCtrlZ, got)) {
        atEnd_ = true;
        got = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - at);
    }
    end_ += got;
}

void CsvTextReader::Grow() {
    const std::size_t capacity = std::max(2 * capacity_, end_ + kInputChunk);
    // Never read into, the bytes after the buffer let a run of a line be
    // copied in one piece of kRunPiece bytes.
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity + kRunPiece);
    if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
}

// The buffer holds the bytes as read. Text mode turns only CR LF into LF, and
// an LF always ends a line, so a CR LF can only end one: a line's length
// counts its CR LF as one character, and the CR becomes the line's LF.
bool CsvTextReader::ReadLine(std::size_t maxChars, std::string_view& line) {
    lineCut_ = false;
    // The line's LF, as the (maxChars + 1)-th character at the latest, may
    // stand one byte further when a CR comes before it. What was searched
    // once is not searched again after a read.
    const std::size_t window = maxChars + 2;
    const char* lf = nullptr;
    std::size_t searched = 0;
    for (;;) {
        const std::size_t scan = std::min(end_ - pos_, window);
        if (scan > searched) {
            lf = static_cast<const char*>(std::memchr(buffer_.get() + pos_ + searched, '\n', scan - searched));
            searched = scan;
        }
        if (lf || scan == window || atEnd_) break;
        ReadMore();
    }
    const std::size_t available = end_ - pos_;
    if (available == 0) return false;
    char* start = buffer_.get() + pos_;
    if (lf) {
        const std::size_t at = static_cast<std::size_t>(lf - start);
        if (at > 0 && start[at - 1] == '\r') {
            start[at - 1] = '\n';
            line = std::string_view(start, at);
            pos_ += at + 1;
            return true;
        }
        if (at <= maxChars) {
            line = std::string_view(start, at + 1);
            pos_ += at + 1;
            return true;
        }
    }
    // No line end within reach: the first maxChars characters, which hold no
    // CR LF.
    line = std::string_view(start, std::min(available, maxChars));
    lineCut_ = available > maxChars;
    pos_ += line.size();
    return true;
}

bool CsvTextReader::AtEnd() {
    while (pos_ == end_ && !atEnd_) ReadMore();
    return pos_ == end_;
}

std::string_view LineText(std::string_view line, bool& hadLineEnd) {
    hadLineEnd = !line.empty() && line.back() == '\n';
    if (hadLineEnd) line.remove_suffix(1);
    if (line.empty()) return line;
    if (const void* nul = std::memchr(line.data(), '\0', line.size())) {
        line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
    }
    return line;
}

}  // namespace csvcore
