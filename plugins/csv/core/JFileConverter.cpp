/*
 * Converts CSV text to a JFile database in two passes over the input. The record list stands
 * before the records and needs their offsets, so the first pass checks the rows and stores each
 * record's size, Run then writes the header, list and AppInfo block, and the second pass splits
 * the rows again and writes the values. The quote state runs on from line to line and is put back
 * between the passes, so that both split the rows alike. Errors go to the caller's message and,
 * once it is open, mostly to the error file as well.
 */
#include "JFileConverter.h"

#include <cstdio>
#include <new>

#include "CsvQuotedFields.h"
#include "CsvSeparator.h"
#include "CsvTextReader.h"
#include "JFileAppInfo.h"
#include "JFileInfoFile.h"
#include "JFileRecordPass.h"
#include "palmdb/HandheldLimits.h"
#include "palmdb/PdbHeader.h"

namespace csvcore {
namespace {

constexpr std::size_t kMaxFields = 20;
constexpr std::size_t kMaxNameLength = 20;
constexpr std::size_t kLineChars = 3999;  // the header line
// Applies to a field's text before cleaning.
constexpr std::size_t kMaxRawValue = 499;
// The longest data row whose values can all pass their limits; a longer one
// is refused, never read in pieces as further rows.
constexpr std::size_t kRowChars = kMaxFields * (kMaxRawValue + 1);
// Each value and its NUL: a row that passes the limits above always makes a
// record the handheld takes, so no row needs measuring against it.
static_assert(kMaxFields * (kMaxRawValue + 1) <= palmdb::kHandheldMaxRecordSize);
constexpr std::size_t kMaxRows = 50000;
constexpr std::size_t kMaxDatabaseName = 31;
// Has to equal what AppendJFileAppInfo writes for kJFileLayout, since the offset of the first
// record is computed from it before the block exists.
constexpr std::size_t kAppInfoSize = 564;
constexpr const char* kErrorFileName = "jconv.err";

// The number is passed as an int because the formats read it with %i; a format without %s ignores
// the text. Output that exceeds the buffer is cut.
std::string Format(const char* format, long long number, const std::string& text = std::string()) {
    char buffer[kMessageSize + 64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(number), text.c_str());
    return buffer;
}

// "jconv.err" is a Windows text file: each LF is written as CR LF.
class ErrorFile {
public:
    explicit ErrorFile(std::unique_ptr<OutputFile> out) : out_(std::move(out)) {}
    void Write(const std::string& text) {
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf.push_back('\r');
            crlf.push_back(c);
        }
        out_->Write(reinterpret_cast<const std::uint8_t*>(crlf.data()), crlf.size());
    }
    void Close() { out_->Commit(); }

private:
    std::unique_ptr<OutputFile> out_;
};

class JFileConversion {
public:
    JFileConversion(int count, const char* const* args, char* message, const char* progressText, char separator,
                    ConverterFiles& files, ConversionReport* progress)
        : count_(count), args_(args), message_(message), progressText_(progressText ? progressText : ""),
          separator_(UsableSeparator(separator)), files_(files), progress_(progress), appInfo_(kMaxFields) {}

    int Run();

private:
    // The error file gets the same text as the message; while errors_ is still null, only the
    // message is set.
    int Fail(const std::string& text) {
        SetMessage(message_, text);
        if (errors_) errors_->Write(text);
        return 1;
    }
    // For failures before the error file is open, for failed reads of the input, and where the
    // caller writes a different text to the error file itself.
    int FailQuietly(const std::string& text) {
        SetMessage(message_, text);
        return 1;
    }
    bool ReadHeader(CsvTextReader& reader, std::string& error);
    std::string SplitRow(std::string_view line, std::size_t row, const char* tooLongFormat);
    int FirstPass(CsvTextReader& reader);
    int SecondPass();

    int count_;
    const char* const* args_;
    char* message_;
    std::string progressText_;
    char separator_;
    ConverterFiles& files_;
    ConversionReport* progress_;

    std::unique_ptr<ErrorFile> errors_;
    std::unique_ptr<ScratchOutput> output_;
    std::string inputPath_;
    std::size_t fieldCount_ = 0;
    // The quote state at the end of the header line, kept so that SecondPass can start from it.
    bool quotesAfterHeader_ = false;
    // Updated by each split; a quote left open in one line is still open in the next.
    bool inQuotes_ = false;
    // The fields of the line split last; the next split replaces them.
    std::vector<RawField> fields_;
    std::vector<const char*> pairs_;
    // One entry for each data row, in input order; the offsets in the record list and the second
    // pass both rest on it.
    std::vector<std::uint32_t> recordSizes_;
    JFileAppInfo appInfo_;
};

// Reads and splits the header line; leaves the names in appInfo_.
bool JFileConversion::ReadHeader(CsvTextReader& reader, std::string& error) {
    std::string_view line;
    // Empty input is treated as an empty header line.
    if (!reader.ReadLine(kLineChars, line)) line = std::string_view();
    bool lineEnd = false;
    std::string_view text = LineText(line, lineEnd);
    // Without a line end in its first 3999 characters the header is refused if more input follows;
    // a header of exactly 3999 characters that ends the file passes.
    if (!lineEnd && line.size() == kLineChars && !reader.AtEnd()) {
        error = "Input record too long.\n";
        return false;
    }
    SplitQuotedLine(text, separator_, inQuotes_, fields_, pairs_);
    quotesAfterHeader_ = inQuotes_;
    return true;
}

// Splits a data row into fields_; the error text, or an empty string. The
// two passes word the too-long text differently.
std::string JFileConversion::SplitRow(std::string_view line, std::size_t row, const char* tooLongFormat) {
    bool lineEnd = false;
    SplitQuotedLine(LineText(line, lineEnd), separator_, inQuotes_, fields_, pairs_);
    // Lengths are tested before the field count, so a row with both errors is reported as too
    // long.
    for (const RawField& field : fields_) {
        if (field.text.size() > kMaxRawValue) return Format(tooLongFormat, static_cast<long long>(row));
    }
    // The count must match exactly: under a header of 3 fields, a row of 2 or of 4 is refused.
    if (fields_.size() != fieldCount_) {
        return Format("Data format error - missing field data at record: %i \n", static_cast<long long>(row));
    }
    return std::string();
}

// Turns the header fields left in fields_ into the names of appInfo_, then checks and measures
// each data row without writing any output.
int JFileConversion::FirstPass(CsvTextReader& reader) {
    std::string error;
    if (!ReadHeader(reader, error)) return Fail(error);
    fieldCount_ = fields_.size();
    if (fieldCount_ > kMaxFields) return Fail("Too many fields in field name record\n");
    appInfo_.names.resize(fieldCount_);
    for (std::size_t i = 0; i < fieldCount_; ++i) {
        CleanField(fields_[i], true, appInfo_.names[i]);
        if (appInfo_.names[i].size() > kMaxNameLength) {
            // The message gets the field's number only, the error file also the name.
            FailQuietly(Format("Field Name %i too long\n", static_cast<long long>(i + 1)));
            errors_->Write(Format("Field Name %i too long : %s\n", static_cast<long long>(i + 1), appInfo_.names[i]));
            return 1;
        }
    }

    std::string_view line;
    std::size_t row = 0;
    // The loop ends at the end of the input or at a read failure; the test after it tells the two
    // apart.
    while (reader.ReadLine(kRowChars, line) && !reader.Failed()) {
        // Rows count from 1 and the header is not included, so error texts name the data row.
        ++row;
        if (row > kMaxRows) return Fail(Format("Too many records in input file at record : %i \n", row));
        if (reader.LineCut()) return Fail(Format("Input record too long at record : %i \n", row));
        std::string error = SplitRow(line, row, "Field data too long at record : %i \n");
        if (!error.empty()) return Fail(error);
        std::uint32_t size = 0;
        // Each value is followed by a NUL: the values ab, an empty one and c make 3 + 1 + 2 = 6
        // bytes. SecondPass has to write exactly these bytes.
        for (const RawField& field : fields_) size += static_cast<std::uint32_t>(CleanedLength(field) + 1);
        recordSizes_.push_back(size);
    }
    if (reader.Failed()) return FailQuietly("Could not open input file\n");
    return 0;
}

// Writes the records; the split and the checks are those of the first pass,
// and every record must come out at the size the list promised.
int JFileConversion::SecondPass() {
    // Both passes start the data rows in the quote state the header left.
    inQuotes_ = quotesAfterHeader_;
    const int total = static_cast<int>(fieldCount_);
    RecordPassResult result = WriteRecordPass(
        files_, inputPath_, kRowChars, recordSizes_, *output_, [&](std::string_view line, std::size_t row) {
            std::string error = SplitRow(line, row, "Field data too long at record: %i \n");
            if (!error.empty()) return error;
            // -1 marks the start of a row; the calls in the loop pass the field's index.
            if (progress_) progress_->Progress(-1, total, progressText_.c_str());
            for (std::size_t i = 0; i < fieldCount_; ++i) {
                if (progress_) progress_->Progress(static_cast<int>(i), total, progressText_.c_str());
                PutCleanedValue(*output_, fields_[i]);
                output_->PutByte(0);
            }
            return std::string();
        });
    // A failed read sets only the message, as in the first pass; other errors also reach the error
    // file.
    if (result.inputFailed) return FailQuietly(result.error);
    if (!result.error.empty()) return Fail(result.error);
    return 0;
}

int JFileConversion::Run() {
    SetMessage(message_, std::string());
    // A count of 6 requires the info file's name; other counts from 5 up run without an info file.
    if (count_ < 5 || !args_ || !args_[2] || !args_[3] || !args_[4] || (count_ == 6 && !args_[5])) {
        return FailQuietly("Invalid arguments\n");
    }
    inputPath_ = args_[2];
    const std::string databaseName = args_[4];

    // The input is opened first, so a missing input file is reported before the output or the
    // error file is created.
    auto input = files_.OpenInput(inputPath_);
    if (!input) return FailQuietly("Could not open input file\n");
    output_ = std::make_unique<ScratchOutput>(files_, args_[3]);
    if (!output_->Create()) return FailQuietly("Could not open output file\n");
    auto errorOut = files_.CreateInPlace(kErrorFileName);
    if (!errorOut) return FailQuietly("Could not open error output file\n");
    errors_ = std::make_unique<ErrorFile>(std::move(errorOut));

    if (databaseName.empty() || databaseName.size() > kMaxDatabaseName) return Fail("Database name invalid\n");
    std::unique_ptr<InputFile> infoFile;
    if (count_ == 6) {
        infoFile = files_.OpenInput(args_[5]);
        if (!infoFile) return Fail("Could not open info file\n");
    }

    {
        // The reader works on *input, so its scope ends before the input is released.
        CsvTextReader reader(*input);
        if (int failed = FirstPass(reader)) return failed;
    }
    input.reset();

    // Without an info file the pop-up area is four zero bytes, the smallest area ReadInfoFile
    // gives.
    palmdb::Bytes popupArea(4, 0);
    if (infoFile) {
        std::string error = ReadInfoFile(*infoFile, fieldCount_, appInfo_, popupArea);
        if (!error.empty()) return Fail(error);
        infoFile.reset();
    }

    // Header, record list, the two bytes that close it, AppInfo block and pop-up area, in the
    // order they are written below.
    const std::uint64_t firstRecord = palmdb::kHeaderSize + 2 + palmdb::kRecordEntrySize * recordSizes_.size() +
                                      kAppInfoSize + popupArea.size();
    // Summed in 64 bits so that the test can see a total that would wrap in the list's 32-bit
    // offsets.
    std::uint64_t end = firstRecord;
    for (std::uint32_t size : recordSizes_) end += size;
    if (end > 0xFFFFFFFFu) return Fail("Input file too large\n");

    palmdb::Bytes head;
    head.reserve(static_cast<std::size_t>(firstRecord));
    AppendJFileHeaderAndList(head, databaseName, palmdb::FourCC("JbDb"), palmdb::FourCC("JBas"), recordSizes_,
                             static_cast<std::uint32_t>(firstRecord));
    AppendJFileAppInfo(head, appInfo_, kJFileLayout);
    head.insert(head.end(), popupArea.begin(), popupArea.end());
    // The head has to go out before the records, which start at firstRecord.
    output_->Put(head);

    if (int failed = SecondPass()) return failed;
    if (!output_->Commit()) return Fail("Could not write output file\n");
    // Reached on success alone: the error file is closed and then removed, while a failure returns
    // before this point.
    errors_->Close();
    errors_.reset();
    files_.Remove(kErrorFileName);
    return 0;
}

}  // namespace

int ConvertCsvToJFile(int count, const char* const* args, char* message, const char* progressText, char separator,
                      ConverterFiles& files, ConversionReport* progress) {
    try {
        JFileConversion conversion(count, args, message, progressText, separator, files, progress);
        return conversion.Run();
    } catch (...) {
        // Whatever exception ends the conversion is reported with this text, and none reaches the
        // caller.
        SetMessage(message, "Out of memory\n");
        return 1;
    }
}

}  // namespace csvcore
