#include "RowkeeperConverter.h"

#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "CsvByteReader.h"
#include "CsvRunScan.h"
#include "CsvSeparator.h"
#include "palmdb/DatabaseWriter.h"
#include "palmdb/HandheldLimits.h"
#include "plugins/shell/ByteOrderWriters.h"

namespace csvcore {

using palmdb::Bytes;

namespace {

constexpr int kQuote = '"';
constexpr std::uint32_t kFirstUniqueId = 0x6F8000;
constexpr std::uint8_t kRecordAttributes = 0x40;

bool IsLineBreak(int c) { return c == '\r' || c == '\n'; }

std::string Format(const char* format, const std::string& text) {
    std::vector<char> buffer(text.size() + 64);
    std::snprintf(buffer.data(), buffer.size(), format, text.c_str());
    return buffer.data();
}

// Where a row goes: the record body itself, or in the first pass only its
// length, which is all that pass needs.
class RecordBody {
public:
    explicit RecordBody(Bytes& bytes) : bytes_(bytes) {}
    void Put(const std::uint8_t* data, std::size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
    void Put(std::uint8_t byte) { bytes_.push_back(byte); }
    std::size_t Size() const { return bytes_.size(); }
    void SetFieldCount(std::size_t at, std::uint32_t count) { palmdb::SetU16BE(bytes_.data() + at, count); }

private:
    Bytes& bytes_;
};

class RecordLength {
public:
    void Put(const std::uint8_t*, std::size_t size) { size_ += size; }
    void Put(std::uint8_t) { ++size_; }
    std::size_t Size() const { return size_; }
    void SetFieldCount(std::size_t, std::uint32_t) {}

private:
    std::size_t size_ = 0;
};

// Reads the rows of the input and appends each as a record body.
class RowkeeperRowWriter {
public:
    RowkeeperRowWriter(InputFile& input, std::uint8_t separator)
        : in_(input), separator_(UsableSeparator(separator)), stops_({separator_, '\r', '\n'}) {}

    bool Rewind() { return in_.Rewind(); }
    bool Failed() const { return in_.Failed(); }

    // Skips the line breaks before the next row; true when there is none.
    bool AtEnd() {
        while (IsLineBreak(in_.Peek())) in_.Next();
        return in_.Peek() == CsvByteReader::kEnd;
    }

    // False when the row has more fields than its 16-bit count can hold.
    template <typename Out>
    bool AppendRecord(Out& out) {
        while (IsLineBreak(in_.Peek())) in_.Next();
        const std::size_t countAt = out.Size();
        const std::uint8_t noCount[2] = {0, 0};
        out.Put(noCount, sizeof noCount);
        std::uint64_t fields = 0;
        bool rowGoesOn = true;
        while (rowGoesOn) {
            if (++fields > kRowkeeperMaxFields) return false;
            out.Put(0);
            if (in_.Peek() == kQuote) {
                in_.Next();
                rowGoesOn = ReadQuoted(out);
            } else {
                rowGoesOn = ReadUnquoted(out);
            }
            out.Put(0);
        }
        out.SetFieldCount(countAt, static_cast<std::uint32_t>(fields));
        return true;
    }

private:
    // Appends the buffered bytes up to the first one in `stops`.
    template <typename Out>
    void CopyRun(Out& out, const StopBytes<3>& stops) {
        const std::uint8_t* p = in_.Begin();
        const std::uint8_t* run = stops.Find(p, in_.End());
        out.Put(p, static_cast<std::size_t>(run - p));
        in_.Skip(static_cast<std::size_t>(run - p));
    }

    // CopyRun for a quoted value, which also takes each doubled quote that
    // is buffered whole as one quote. The text is undone into `unquoted_`
    // and handed on in one piece.
    template <typename Out>
    void CopyQuotedRuns(Out& out) {
        const std::uint8_t* const begin = in_.Begin();
        std::uint8_t* taken = unquoted_.get();
        const std::uint8_t* const stop = CopyQuotedText(begin, in_.End(), taken);
        out.Put(unquoted_.get(), static_cast<std::size_t>(taken - unquoted_.get()));
        in_.Skip(static_cast<std::size_t>(stop - begin));
    }

    // Each returns true when another field of the row follows.
    template <typename Out>
    bool ReadUnquoted(Out& out) {
        for (;;) {
            CopyRun(out, stops_);
            int c = in_.Peek();
            // Line breaks end a row whatever the separator, as in the count.
            if (c == CsvByteReader::kEnd || IsLineBreak(c)) return false;
            if (c == separator_) {
                in_.Next();
                return true;
            }
        }
    }

    template <typename Out>
    bool ReadQuoted(Out& out) {
        for (;;) {
            CopyQuotedRuns(out);
            int c = in_.Next();
            if (c == CsvByteReader::kEnd || IsLineBreak(c)) return false;
            if (c != kQuote) {
                out.Put(static_cast<std::uint8_t>(c));
                continue;
            }
            int after = in_.Peek();
            if (after == kQuote) {
                in_.Next();
                out.Put(static_cast<std::uint8_t>(kQuote));
            } else if (after == CsvByteReader::kEnd || IsLineBreak(after)) {
                return false;
            } else if (after == separator_) {
                in_.Next();
                return true;
            } else {
                // A stray quote is dropped and the field stays quoted.
                in_.Next();
                out.Put(static_cast<std::uint8_t>(after));
            }
        }
    }

    CsvByteReader in_;
    std::uint8_t separator_;
    StopBytes<3> stops_;
    // Room for all buffered input and the copy's overhang; never zeroed, so
    // only the pages a value reaches are ever touched.
    std::unique_ptr<std::uint8_t[]> unquoted_{new std::uint8_t[kInputChunk + 16]};
};

}  // namespace

int ConvertCsvToRowkeeper(ConverterFiles& files, ConversionReport& report, const std::string& inputPath,
                          const std::string& outputPath, const std::string& databaseName,
                          std::uint8_t separator, std::string& message) {
    message.clear();
    if (!plugin_shell::SelectByteOrder()) {
        report.Console("\nfailed to select proper byte swapping algorithm");
        return kRowkeeperNoByteOrder;
    }
    try {
        std::unique_ptr<InputFile> input = files.OpenInput(inputPath);
        if (!input) {
            message = Format("problem opening input file: %s", inputPath);
            return kRowkeeperFailed;
        }
        // The first pass counts the records and measures each, so the list
        // can be written before the records without holding them.
        RowkeeperRowWriter rows(*input, separator);
        std::vector<std::size_t> sizes;
        if (!rows.Rewind()) {
            message = Format("problem opening input file: %s", inputPath);
            return kRowkeeperFailed;
        }
        while (!rows.AtEnd()) {
            if (sizes.size() == kRowkeeperMaxRecords) {
                message = "Source file has more than 65535 records: record " + std::to_string(sizes.size() + 1) +
                          " does not fit: " + inputPath;
                return kRowkeeperFailed;
            }
            RecordLength record;
            if (!rows.AppendRecord(record)) {
                message = "record " + std::to_string(sizes.size() + 1) + " has more than 65535 fields: " + inputPath;
                return kRowkeeperFailed;
            }
            if (record.Size() > palmdb::kHandheldMaxRecordSize) {
                message = "record " + std::to_string(sizes.size() + 1) + " is larger than " +
                          std::to_string(palmdb::kHandheldMaxRecordSize) + " bytes: " + inputPath;
                return kRowkeeperFailed;
            }
            sizes.push_back(record.Size());
        }
        if (rows.Failed()) {
            message = Format("problem reading input file: %s", inputPath);
            return kRowkeeperFailed;
        }
        const std::size_t n = sizes.size();
        if (n == 0) {
            message = Format("Source file is empty: %s", inputPath);
            return kRowkeeperFailed;
        }
        std::optional<palmdb::DatabaseLayout> layout =
            palmdb::LayOutDatabase(false, 0, 0, sizes);
        if (!layout) {
            message = Format("Source file too large for one database: %s", inputPath);
            return kRowkeeperFailed;
        }

        std::unique_ptr<OutputFile> output = files.CreateOutput(outputPath);
        if (!output) {
            message = Format("problem opening out file: %s", outputPath);
            return kRowkeeperFailed;
        }
        palmdb::PdbHeader header;
        header.name = databaseName;
        header.attributes = 0x0200;
        header.creationDate = 0x06D144AE;
        header.modificationDate = 0x06D144AE;
        header.type = palmdb::FourCC("MCSV");
        header.creator = palmdb::FourCC("MAbb");
        header.recordCount = static_cast<std::uint16_t>(n);
        Bytes out;
        out.reserve(palmdb::kHeaderSize + palmdb::kRecordEntrySize * n + 2);
        palmdb::AppendHeader(out, header);
        for (std::size_t k = 0; k < n; ++k) {
            palmdb::AppendEntry(out, palmdb::RecordListEntry{layout->entryOffsets[k], kRecordAttributes,
                                                             kFirstUniqueId + 2 * static_cast<std::uint32_t>(k)});
        }
        palmdb::PutU16BE(out, 0);

        const int total = static_cast<int>(n);
        report.Console("\n");
        report.Progress(-1, total, databaseName.c_str());
        if (!rows.Rewind()) {
            message = Format("problem opening input file: %s", inputPath);
            return kRowkeeperFailed;
        }
        RecordBody body(out);
        for (int i = 0; i < total; ++i) {
            report.Progress(i, total, databaseName.c_str());
            std::size_t before = out.size();
            // A record that reads differently now means the input changed
            // since it was measured.
            if (rows.AtEnd() || !rows.AppendRecord(body) || rows.Failed() ||
                out.size() - before != sizes[static_cast<std::size_t>(i)]) {
                message = Format("problem reading input file: %s", inputPath);
                return kRowkeeperFailed;
            }
            if (out.size() >= kOutputChunk) {
                output->Write(out.data(), out.size());
                out.clear();
            }
            report.Console("\rconverting record " + std::to_string(i + 1) + " of " + std::to_string(total));
        }
        // Records the first pass did not see mean the input grew meanwhile.
        if (!rows.AtEnd() || rows.Failed()) {
            message = Format("problem reading input file: %s", inputPath);
            return kRowkeeperFailed;
        }
        output->Write(out.data(), out.size());
        if (!output->Commit()) {
            message = Format("problem opening out file: %s", outputPath);
            return kRowkeeperFailed;
        }
        return kRowkeeperSucceeded;
    } catch (const std::bad_alloc&) {
        message = "not enough memory to convert: " + inputPath;
        return kRowkeeperFailed;
    }
}

}  // namespace csvcore
