#pragma once
// The span of a stream's bytes changed in a copy held in memory, written
// back in one piece: each write of the host is a system call.
#include <algorithm>
#include <cstdint>

namespace ebook {

struct DirtyRange {
    std::int64_t start = INT64_MAX;
    std::int64_t end = 0;

    bool empty() const { return end <= start; }
    void Add(std::int64_t from, std::int64_t to) {
        start = std::min(start, from);
        end = std::max(end, to);
    }
    void Clear() { *this = DirtyRange{}; }
};

}  // namespace ebook
