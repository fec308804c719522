#pragma once
// The run-length form in which a tree record sends code lengths, with
// deflate's code-length symbols 16 (repeat), 17 and 18 (zero runs). Counting
// the symbols for the code-length tree and sending them share this walk.
#include <algorithm>
#include <cstdint>

namespace ebook {

constexpr int kRepeatPrevious = 16;
constexpr int kShortZeroRun = 17;
constexpr int kLongZeroRun = 18;

// Calls emit(symbol, extraValue, extraBits) for every item.
template <typename Emit>
void ForEachCodeLengthItem(const std::uint8_t* lengths, int count, Emit&& emit) {
    for (int start = 0; start < count;) {
        const int value = lengths[start];
        int run = 1;
        while (start + run < count && lengths[start + run] == value) ++run;
        start += run;
        int remaining = run;
        if (value != 0) {
            emit(value, 0, 0);
            --remaining;
            while (remaining >= 3) {
                int repeat = std::min(remaining, 6);
                emit(kRepeatPrevious, repeat - 3, 2);
                remaining -= repeat;
            }
        } else {
            while (remaining > 2) {
                if (remaining > 10) {
                    int zeros = std::min(remaining, 138);
                    emit(kLongZeroRun, zeros - 11, 7);
                    remaining -= zeros;
                } else {
                    emit(kShortZeroRun, remaining - 3, 3);
                    remaining = 0;
                }
            }
        }
        for (; remaining > 0; --remaining) emit(value, 0, 0);
    }
}

}  // namespace ebook
