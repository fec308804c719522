#include "CsvTextReader.h"

#include <algorithm>
#include <cstring>

namespace csvcore {
namespace {
constexpr std::size_t kChunk = 1 << 16;
constexpr char kCtrlZ = 0x1A;
}  // namespace

CsvTextReader::CsvTextReader(InputFile& input) : input_(input) {}

// Appends the next read to what is buffered. What is left of the buffer is
// moved to its front only when a whole read no longer fits behind it, and the
// buffer grows only when even that leaves no room: a line is read without
// moving the rest of the buffer, and a reader made per pass and per file costs
// one block of one read's size unless a longer line is wanted.
void CsvTextReader::ReadMore() {
    // Room for a CR held back from the last read and a whole read.
    if (capacity_ - end_ < kChunk + 1) {
        if (pos_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        if (capacity_ - end_ < kChunk + 1) Grow();
    }
    std::size_t at = end_;
    if (pendingCr_) {
        buffer_[at++] = '\r';
        pendingCr_ = false;
    }
    std::size_t got = input_.Read(reinterpret_cast<std::uint8_t*>(buffer_.get() + at), kChunk);
    if (got == 0) {
        failed_ = input_.Failed();
        atEnd_ = true;
        end_ = at;  // a CR at the very end of the file stays a CR
        return;
    }
    end_ = Translate(end_, at + got);
}

void CsvTextReader::Grow() {
    const std::size_t capacity = std::max(2 * capacity_, end_ + kChunk + 1);
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
}

// Text-mode translation of buffer_[from, to) in place; returns the new end.
std::size_t CsvTextReader::Translate(std::size_t from, std::size_t to) {
    char* data = buffer_.get();
    if (const void* ctrlZ = std::memchr(data + from, kCtrlZ, to - from)) {
        atEnd_ = true;
        to = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data);
    }
    std::size_t w = from;
    std::size_t r = from;
    while (r < to) {
        const void* cr = std::memchr(data + r, '\r', to - r);
        std::size_t run = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) - r : to - r;
        if (w != r) std::memmove(data + w, data + r, run);
        w += run;
        r += run;
        if (r == to) break;
        if (r + 1 == to) {
            if (!atEnd_) {
                pendingCr_ = true;  // decided by the next read
                return w;
            }
        } else if (data[r + 1] == '\n') {
            ++r;
            continue;
        }
        data[w++] = data[r++];
    }
    return w;
}

bool CsvTextReader::ReadLine(std::size_t maxChars, std::string_view& line) {
    lineCut_ = false;
    // The line ends at the first LF among its first maxChars + 1 characters;
    // what was searched once is not searched again after a read.
    const char* lf = nullptr;
    std::size_t searched = 0;
    for (;;) {
        const std::size_t scan = std::min(end_ - pos_, maxChars + 1);
        if (scan > searched) {
            lf = static_cast<const char*>(std::memchr(buffer_.get() + pos_ + searched, '\n', scan - searched));
            searched = scan;
        }
        if (lf || scan == maxChars + 1 || atEnd_) break;
        ReadMore();
    }
    const std::size_t available = end_ - pos_;
    if (available == 0) return false;
    const char* start = buffer_.get() + pos_;
    const std::size_t length = lf ? static_cast<std::size_t>(lf - start) + 1 : std::min(available, maxChars);
    line = std::string_view(start, length);
    lineCut_ = lf == nullptr && available > maxChars;
    pos_ += length;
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
