#include "HanDBaseCsvReader.h"

#include <cstring>

#include "CsvSeparator.h"

namespace csvcore {

namespace {

constexpr int kQuote = '"';

bool IsLineEndByte(int c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

HanDBaseRowReader::HanDBaseRowReader(InputFile& input, std::uint8_t separator)
    : in_(input), separator_(UsableSeparator(separator)),
      stopsUnquoted_({separator_, '\r', '\n', '\0', kQuote}) {}

template <typename Stops>
void HanDBaseRowReader::TakeRun(HanDBaseRow& row, bool keep, const Stops& stops) {
    const std::uint8_t* p = in_.Begin();
    const std::uint8_t* end = in_.End();
    if (!keep) {
        in_.Skip(static_cast<std::size_t>(stops.Find(p, end) - p));
        return;
    }
    // Room for the whole buffered run and the last block's overhang.
    auto* out = reinterpret_cast<std::uint8_t*>(row.Reserve(static_cast<std::size_t>(end - p) + 16));
    const std::uint8_t* stop = CopyToStop(stops, p, end, out);
    row.Commit(reinterpret_cast<char*>(out));
    in_.Skip(static_cast<std::size_t>(stop - p));
}

// TakeRun for a quoted value, which also takes each doubled quote that is
// buffered whole as one quote: a quoted text holds one every few dozen bytes.
void HanDBaseRowReader::TakeQuotedRuns(HanDBaseRow& row, bool keep) {
    const std::uint8_t* const begin = in_.Begin();
    const std::uint8_t* const end = in_.End();
    const std::uint8_t* stop = nullptr;
    if (keep) {
        // A doubled quote puts one byte for two, so the room for the whole
        // buffered run holds every run and quote taken.
        auto* out = reinterpret_cast<std::uint8_t*>(row.Reserve(static_cast<std::size_t>(end - begin) + 16));
        stop = CopyQuotedText(begin, end, out);
        row.Commit(reinterpret_cast<char*>(out));
    } else {
        stop = WalkQuotedRuns(
            begin, end, [&](const std::uint8_t* from) { return stopsQuoted_.Find(from, end); },
            [](const std::uint8_t*) {});
    }
    in_.Skip(static_cast<std::size_t>(stop - begin));
}

bool HanDBaseRowReader::ReadCsvRecord(HanDBaseRow& row) {
    row.size_ = 0;
    row.fieldCount_ = 0;
    row.lineBreaks_ = false;
    row.starts_[0] = 0;
    int c = in_.Peek();
    if (c == CsvByteReader::kEnd) return false;
    if (IsLineEndByte(c)) {
        ConsumeLineEnd();
        return true;
    }
    for (;;) {
        // Values past the 30th are read past and never stored.
        bool keep = row.fieldCount_ < kHanDBaseFieldCount;
        Boundary boundary;
        if (in_.Peek() == kQuote) {
            in_.Next();
            boundary = ReadQuoted(row, keep);
        } else {
            boundary = ReadUnquoted(row, keep);
        }
        if (keep) row.starts_[row.fieldCount_ + 1] = row.size_;
        ++row.fieldCount_;
        if (boundary == Boundary::kEndOfRow) return true;
    }
}

HanDBaseRowReader::Boundary HanDBaseRowReader::ReadQuoted(HanDBaseRow& row, bool keep) {
    for (;;) {
        TakeQuotedRuns(row, keep);
        int c = in_.Next();
        if (c == CsvByteReader::kEnd) return Boundary::kEndOfRow;
        if (c == kQuote) {
            if (in_.Peek() == kQuote) {
                in_.Next();
                if (keep) row.Push('"');
                continue;
            }
            return AfterClosingQuote();
        }
        // A line break inside quotes is data, kept as one CR per byte.
        if (!keep) continue;
        if (IsLineEndByte(c)) {
            row.Push('\r');
            row.lineBreaks_ = true;
        } else {
            row.Push(static_cast<char>(c));
        }
    }
}

HanDBaseRowReader::Boundary HanDBaseRowReader::ReadUnquoted(HanDBaseRow& row, bool keep) {
    for (;;) {
        TakeRun(row, keep, stopsUnquoted_);
        int c = in_.Peek();
        if (c == CsvByteReader::kEnd) return Boundary::kEndOfRow;
        if (c == separator_) {
            in_.Next();
            return Boundary::kNextValue;
        }
        if (IsLineEndByte(c)) {
            ConsumeLineEnd();
            return Boundary::kEndOfRow;
        }
        if (c == kQuote) {
            // A quote inside an unquoted value acts as a closing quote: a
            // doubled one is stored once, otherwise it ends the value.
            in_.Next();
            if (in_.Peek() == kQuote) {
                in_.Next();
                if (keep) row.Push('"');
                continue;
            }
            return AfterClosingQuote();
        }
    }
}

HanDBaseRowReader::Boundary HanDBaseRowReader::AfterClosingQuote() {
    int c = in_.Peek();
    if (c == CsvByteReader::kEnd) return Boundary::kEndOfRow;
    if (c == separator_) {
        in_.Next();
        return Boundary::kNextValue;
    }
    if (IsLineEndByte(c)) {
        ConsumeLineEnd();
        return Boundary::kEndOfRow;
    }
    // Any other byte is the first byte of the next value.
    return Boundary::kNextValue;
}

void HanDBaseRowReader::ConsumeLineEnd() {
    in_.Next();
    int c = in_.Peek();
    if (c == '\r' || c == '\n') in_.Next();
}

}  // namespace csvcore
