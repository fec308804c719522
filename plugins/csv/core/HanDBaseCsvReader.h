#pragma once
// The HanDBase converter's reading of comma-separated rows: quoted values may
// span lines (each line-break byte kept as one CR), and a CR, LF or NUL
// byte outside quotes, with one CR or LF after it, ends a row.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CsvByteReader.h"

namespace csvcore {

constexpr int kHanDBaseFieldCount = 30;

class HanDBaseRow {
public:
    // Number of values the row has, those past the 30th included.
    int FieldCount() const { return fieldCount_; }
    // Value k (0 to 29); empty past the row's own values.
    std::string_view Value(int k) const {
        if (k >= fieldCount_ || k >= kHanDBaseFieldCount) return {};
        return std::string_view(bytes_).substr(starts_[k], starts_[k + 1] - starts_[k]);
    }

private:
    friend class HanDBaseRowReader;
    std::string bytes_;
    std::array<std::size_t, kHanDBaseFieldCount + 1> starts_{};
    int fieldCount_ = 0;
};

class HanDBaseRowReader {
public:
    HanDBaseRowReader(InputFile& input, std::uint8_t separator);

    bool Rewind() { return in_.Rewind(); }
    // The next row; false when the input is at its end.
    bool ReadCsvRecord(HanDBaseRow& row);

private:
    enum class Boundary { kNextValue, kEndOfRow };

    Boundary ReadQuoted(HanDBaseRow& row, bool keep);
    Boundary ReadUnquoted(HanDBaseRow& row, bool keep);
    Boundary AfterClosingQuote();
    void ConsumeLineEnd();

    CsvByteReader in_;
    std::uint8_t separator_;
    // Bytes that stop the scan of an unquoted value.
    std::array<bool, 256> stopsUnquoted_{};
};

}  // namespace csvcore
