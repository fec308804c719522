#pragma once
// The HanDBase converter's reading of comma-separated rows: quoted values may
// span lines (each line-break byte kept as one CR), and a CR, LF or NUL
// byte outside quotes, with one CR or LF after it, ends a row.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "CsvByteReader.h"
#include "CsvRunScan.h"

namespace csvcore {

constexpr int kHanDBaseFieldCount = 30;

class HanDBaseRow {
public:
    // Number of values the row has, those past the 30th included.
    int FieldCount() const { return fieldCount_; }
    // Whether a value holds a line break (quoted values only).
    bool HasLineBreaks() const { return lineBreaks_; }
    // Value k (0 to 29); empty past the row's own values.
    std::string_view Value(int k) const {
        if (k >= fieldCount_ || k >= kHanDBaseFieldCount) return {};
        return std::string_view(bytes_.get() + starts_[k], starts_[k + 1] - starts_[k]);
    }

private:
    friend class HanDBaseRowReader;

    // Room for `count` more bytes; Commit takes the end of what was written.
    // The room asked for is the whole buffered input, far more than a row
    // takes, so growing leaves it unset: memory never written costs nothing.
    char* Reserve(std::size_t count) {
        if (capacity_ - size_ < count) {
            const std::size_t capacity = std::max(2 * capacity_, size_ + count);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (size_ != 0) std::memcpy(grown.get(), bytes_.get(), size_);
            bytes_ = std::move(grown);
            capacity_ = capacity;
        }
        return bytes_.get() + size_;
    }
    void Commit(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
    void Push(char c) { *Reserve(1) = c, ++size_; }

    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::array<std::size_t, kHanDBaseFieldCount + 1> starts_{};
    int fieldCount_ = 0;
    bool lineBreaks_ = false;
};

class HanDBaseRowReader {
public:
    HanDBaseRowReader(InputFile& input, std::uint8_t separator);

    bool Rewind() { return in_.Rewind(); }
    // The next row; false when the input is at its end.
    bool ReadCsvRecord(HanDBaseRow& row);
    // True once a read error has ended the input early.
    bool Failed() const { return in_.Failed(); }

private:
    enum class Boundary { kNextValue, kEndOfRow };

    Boundary ReadQuoted(HanDBaseRow& row, bool keep);
    Boundary ReadUnquoted(HanDBaseRow& row, bool keep);
    Boundary AfterClosingQuote();
    // Takes the buffered bytes up to the first one of `stops`.
    template <typename Stops>
    void TakeRun(HanDBaseRow& row, bool keep, const Stops& stops);
    void TakeQuotedRuns(HanDBaseRow& row, bool keep);
    void ConsumeLineEnd();

    CsvByteReader in_;
    std::uint8_t separator_;
    // Bytes that stop the scan of an unquoted and of a quoted value.
    StopBytes<5> stopsUnquoted_;
    QuoteOrLineEndStops stopsQuoted_;
};

}  // namespace csvcore
