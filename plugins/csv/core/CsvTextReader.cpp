#include "CsvTextReader.h"

#include <algorithm>
#include <cstring>

namespace csvcore {
namespace {
constexpr std::size_t kChunk = 1 << 16;
constexpr char kCtrlZ = 0x1A;
}  // namespace

CsvTextReader::CsvTextReader(InputFile& input) : input_(input) {}

// Keeps at least `wanted` translated characters ahead of pos_ unless the
// file ends first. The buffer is sized once, for one read, and grows only when
// a line longer than it is wanted: a reader made per pass and per file then
// costs one small block, not a new large one at every fill.
void CsvTextReader::Fill(std::size_t wanted) {
    while (end_ - pos_ < wanted && !atEnd_) {
        if (pos_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        // Room for a CR held back from the last read and at least one more.
        if (capacity_ < end_ + 2) Grow();
        std::size_t at = end_;
        if (pendingCr_) {
            buffer_[at++] = '\r';
            pendingCr_ = false;
        }
        const std::size_t room = std::min(kChunk, capacity_ - at);
        std::size_t got = input_.Read(reinterpret_cast<std::uint8_t*>(buffer_.get() + at), room);
        if (got == 0) {
            failed_ = input_.Failed();
            atEnd_ = true;
            end_ = at;  // a CR at the very end of the file stays a CR
            return;
        }
        end_ = Translate(end_, at + got);
    }
}

void CsvTextReader::Grow() {
    const std::size_t capacity = capacity_ == 0 ? kChunk + 1 : 2 * capacity_;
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
    Fill(maxChars + 1);
    std::size_t available = end_ - pos_;
    lineCut_ = false;
    if (available == 0) return false;
    const char* start = buffer_.get() + pos_;
    std::size_t scan = available < maxChars + 1 ? available : maxChars + 1;
    const void* lf = std::memchr(start, '\n', scan);
    std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1
                            : (available < maxChars ? available : maxChars);
    line = std::string_view(start, length);
    // Fill leaves fewer than maxChars + 1 characters only at the end.
    lineCut_ = lf == nullptr && available > maxChars;
    pos_ += length;
    return true;
}

bool CsvTextReader::AtEnd() {
    Fill(1);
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
