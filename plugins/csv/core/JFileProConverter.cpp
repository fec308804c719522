/*
 * Converts CSV text to a JFile Pro database in two passes over the input. The first pass checks
 * the header and the rows and stores each record's size, because the record list in front of the
 * data needs the offsets; the second splits the rows again and writes them. A record is a table of
 * 16-bit value lengths followed by the values, each with a NUL. Both passes must split alike, so
 * they share SplitRow and start from the quote state the header left. Errors are reported through
 * the caller's message alone.
 */
#include "JFileProConverter.h"

#include "CsvQuotedFields.h"
#include "CsvSeparator.h"
#include "CsvTextReader.h"
#include "JFileAppInfo.h"
#include "JFileRecordPass.h"
#include "palmdb/HandheldLimits.h"
#include "palmdb/PdbHeader.h"

namespace csvcore {
namespace {

constexpr std::size_t kMaxFields = 50;
constexpr std::size_t kMaxHeaderLine = 3999;  // its line end counted
// Tested before cleaning; kMaxNameLength is tested on the cleaned name.
constexpr std::size_t kMaxRawName = 22;
constexpr std::size_t kMaxNameLength = 20;
// The read limit for the header line, set above kMaxHeaderLine so that an overlong header is seen
// whole or in a piece that still fails the length test.
constexpr std::size_t kLineChars = 9999;
constexpr std::size_t kMaxRawValue = 3999;
// The longest data row whose values can all pass their limits; a longer one
// is refused, never read in pieces as further rows.
constexpr std::size_t kRowChars = kMaxFields * (kMaxRawValue + 1);
constexpr std::size_t kMaxRows = 32000;
constexpr std::size_t kMaxDatabaseName = 31;
// Has to equal what AppendJFileAppInfo writes for kJFileProLayout, as the first record's offset is
// computed from it.
constexpr std::size_t kAppInfoSize = 1706;
constexpr char kEndMarker[] = "EndJFileData";  // written with its NUL

std::string AtRecord(const char* text, std::size_t row) {
    return std::string(text) + " at record " + std::to_string(row) + "\n";
}

class JFileProConversion {
public:
    JFileProConversion(const char* const* args, char* message, const char* progressText, char separator,
                       ConverterFiles& files, ConversionReport* progress)
        : args_(args), message_(message), progressText_(progressText ? progressText : ""),
          separator_(UsableSeparator(separator)),
          files_(files), progress_(progress), appInfo_(kMaxFields) {}

    int Run();

private:
    int Fail(const std::string& text) {
        SetMessage(message_, text);
        return 1;
    }
    int ReadHeader(CsvTextReader& reader);
    const char* SplitRow(std::string_view line);
    std::size_t ValueLength(std::size_t i) const;
    int FirstPass(CsvTextReader& reader);
    int SecondPass();

    const char* const* args_;
    char* message_;
    std::string progressText_;
    char separator_;
    ConverterFiles& files_;
    ConversionReport* progress_;

    std::unique_ptr<ScratchOutput> output_;
    std::string inputPath_;
    std::size_t fieldCount_ = 0;
    // Saved by ReadHeader and put back by SecondPass.
    bool quotesAfterHeader_ = false;
    bool inQuotes_ = false;
    std::vector<RawField> fields_;
    std::vector<const char*> pairs_;
    // One size for each data row, in input order; its length also gives FirstPass the current row
    // number.
    std::vector<std::uint32_t> recordSizes_;
    // Only the names are filled in from the CSV; types, widths and the other settings keep their
    // defaults.
    JFileAppInfo appInfo_;
};

int JFileProConversion::ReadHeader(CsvTextReader& reader) {
    std::string_view line;
    // Empty input is treated as an empty header line.
    if (!reader.ReadLine(kLineChars, line)) line = std::string_view();
    bool lineEnd = false;
    std::string_view text = LineText(line, lineEnd);
    if (text.size() + (lineEnd ? 1 : 0) > kMaxHeaderLine) return Fail("Field Names record too long\n");
    SplitQuotedLine(text, separator_, inQuotes_, fields_, pairs_);
    quotesAfterHeader_ = inQuotes_;
    // In line order: a name ends (length test), then the next one begins.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // Reached at the 51st name, after the first 50 have passed the length test; an overlong
        // name among those is therefore reported first.
        if (i == kMaxFields) return Fail("CSV file contains too many fields in 1 record\n");
        if (fields_[i].text.size() > kMaxRawName) return Fail("Field Name too long\n");
    }
    fieldCount_ = fields_.size();
    appInfo_.names.resize(fieldCount_);
    for (std::size_t i = 0; i < fieldCount_; ++i) {
        CleanField(fields_[i], false, appInfo_.names[i]);
        if (appInfo_.names[i].size() > kMaxNameLength) return Fail("Field Name too long\n");
    }
    return 0;
}

// Splits one data row into fields_ and checks it; the error text or null.
const char* JFileProConversion::SplitRow(std::string_view line) {
    bool lineEnd = false;
    SplitQuotedLine(LineText(line, lineEnd), separator_, inQuotes_, fields_, pairs_);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // Allows one value more than the header has: with 3 names a row of 4 values passes, and
        // the fifth, at index 4, is refused.
        if (i == fieldCount_ + 1) return "Invalid number of fields in record\n";
        if (fields_[i].text.size() > kMaxRawValue) return "Field data too long\n";
    }
    // An accepted row ends outside quotes, so the next one starts outside them; a quoted value
    // cannot run over a line end.
    if (inQuotes_) return "Unclosed quoted string\n";
    return nullptr;
}

// A short row is filled up with empty values; one extra value is dropped.
std::size_t JFileProConversion::ValueLength(std::size_t i) const {
    return i < fields_.size() ? CleanedLength(fields_[i]) : 0;
}

int JFileProConversion::FirstPass(CsvTextReader& reader) {
    if (int failed = ReadHeader(reader)) return failed;
    std::string_view line;
    // A read failure also ends the loop, and the test after it reports it.
    while (reader.ReadLine(kRowChars, line) && !reader.Failed()) {
        const std::size_t row = recordSizes_.size() + 1;
        if (row > kMaxRows) return Fail(AtRecord("Too many records in CSV file", row));
        if (reader.LineCut()) return Fail(AtRecord("Input record too long", row));
        if (const char* error = SplitRow(line)) return Fail(error);
        // Two length bytes for each field, then each value and its NUL: the values ab and an empty
        // one make 4 + 3 + 1 = 8 bytes.
        std::uint32_t size = static_cast<std::uint32_t>(2 * fieldCount_);
        for (std::size_t i = 0; i < fieldCount_; ++i) size += static_cast<std::uint32_t>(ValueLength(i) + 1);
        // The limits on single values do not keep a whole row within the record size here, so the
        // sum is tested for each row.
        if (size > palmdb::kHandheldMaxRecordSize) {
            const std::string text = "Record larger than " + std::to_string(palmdb::kHandheldMaxRecordSize) + " bytes";
            return Fail(AtRecord(text.c_str(), row));
        }
        recordSizes_.push_back(size);
    }
    if (reader.Failed()) return Fail("Could not open input file\n");
    return 0;
}

int JFileProConversion::SecondPass() {
    // Both passes start the data rows in the quote state the header left.
    inQuotes_ = quotesAfterHeader_;
    const int total = static_cast<int>(fieldCount_);
    RecordPassResult result =
        WriteRecordPass(files_, inputPath_, kRowChars, recordSizes_, *output_, [&](std::string_view line, std::size_t) {
            if (const char* error = SplitRow(line)) return std::string(error);
            for (std::size_t i = 0; i < fieldCount_; ++i) {
                // The whole length table comes before the first value, and each length counts the
                // NUL, so an empty value has length 1.
                output_->PutU16BE(static_cast<std::uint32_t>(ValueLength(i) + 1));
            }
            if (progress_) progress_->Progress(-1, total, progressText_.c_str());
            for (std::size_t i = 0; i < fieldCount_; ++i) {
                if (progress_) progress_->Progress(static_cast<int>(i), total, progressText_.c_str());
                // A field missing from a short row is written as its NUL alone, which matches the
                // 0 + 1 that ValueLength leads to.
                if (i < fields_.size()) PutCleanedValue(*output_, fields_[i]);
                output_->PutByte(0);
            }
            return std::string();
        });
    // Failed reads and bad rows are reported the same way here.
    return result.error.empty() ? 0 : Fail(result.error);
}

int JFileProConversion::Run() {
    SetMessage(message_, std::string());
    // Entries 2 to 4 can be read because ConvertCsvToJFilePro has already refused a count below 5.
    if (!args_ || !args_[2] || !args_[3] || !args_[4]) return Fail("Invalid arguments\n");
    inputPath_ = args_[2];
    const std::string databaseName = args_[4];

    auto input = files_.OpenInput(inputPath_);
    if (!input) return Fail("Could not open input file\n");
    output_ = std::make_unique<ScratchOutput>(files_, args_[3]);
    if (!output_->Create()) return Fail("Could not open output file\n");
    if (databaseName.empty() || databaseName.size() > kMaxDatabaseName) return Fail("Database name invalid\n");

    {
        CsvTextReader reader(*input);
        if (int failed = FirstPass(reader)) return failed;
    }
    // The reader that used the input is gone by now; the second pass is given the path instead.
    input.reset();

    // The end marker takes 13 bytes, 12 characters and the NUL, and stands between the AppInfo
    // block and the first record.
    const std::uint64_t firstRecord =
        palmdb::kHeaderSize + 2 + palmdb::kRecordEntrySize * recordSizes_.size() + kAppInfoSize + sizeof kEndMarker;
    // A 64-bit sum, so that a total too large for the list's 32-bit offsets is noticed before they
    // are written.
    std::uint64_t end = firstRecord;
    for (std::uint32_t size : recordSizes_) end += size;
    if (end > 0xFFFFFFFFu) return Fail("Input file too large\n");

    palmdb::Bytes head;
    head.reserve(static_cast<std::size_t>(firstRecord));
    AppendJFileHeaderAndList(head, databaseName, palmdb::FourCC("JfDb"), palmdb::FourCC("JFil"), recordSizes_,
                             static_cast<std::uint32_t>(firstRecord));
    AppendJFileAppInfo(head, appInfo_, kJFileProLayout);
    palmdb::PutBytes(head, kEndMarker, sizeof kEndMarker);
    // The head goes out first, since the record list promises the first record right behind it.
    output_->Put(head);

    if (int failed = SecondPass()) return failed;
    // The output is committed only after all records are written; the failures above return
    // without a commit.
    if (!output_->Commit()) return Fail("Could not write output file\n");
    return 0;
}

}  // namespace

int ConvertCsvToJFilePro(int count, const char* const* args, char* message, const char* progressText,
                         char separator, ConverterFiles& files, ConversionReport* progress) {
    // Tested here because the conversion object is not given the count.
    if (count < 5) {
        SetMessage(message, "Invalid arguments\n");
        return 1;
    }
    try {
        JFileProConversion conversion(args, message, progressText, separator, files, progress);
        return conversion.Run();
    } catch (...) {
        // Any exception from the conversion ends here with this text and a return of 1.
        SetMessage(message, "Out of memory\n");
        return 1;
    }
}

}  // namespace csvcore
