/*
 * Converts CSV text to a Palm database in two passes over the input. The first pass takes the
 * labels from the header line, checks the data rows and keeps only the size of each record,
 * because the record list with its offsets stands in the file before the records. Run then writes
 * the header, the list, the category block and four special records, and the second pass streams
 * the data rows behind them. Both passes split lines with the same function, and the second stops
 * when a row no longer has its measured size. The output is committed only after that pass
 * succeeds.
 */
#include "MobileDbConverter.h"

#include <cstdio>
#include <iterator>

#include "CsvRunScan.h"
#include "CsvSeparator.h"
#include "CsvTextReader.h"
#include "ScratchOutput.h"
#include "palmdb/HandheldLimits.h"
#include "palmdb/PdbHeader.h"

namespace csvcore {
namespace {

constexpr std::size_t kMaxFields = 20;
// A line is read whole up to the largest record the handheld keeps; a
// longer one is refused, never read in pieces as further rows.
constexpr std::size_t kLineChars = 0xFFFF;
constexpr std::size_t kSpecialRecords = 4;
// Leaves 65531 data rows, so that with the four special records the count is at most 65535 and the
// 16-bit cast in Run loses nothing.
constexpr std::size_t kMaxRows = 0xFFFF - kSpecialRecords;  // the record count is 16 bits
constexpr std::uint32_t kDate = 0x35353535u;
// Must equal what AppendAppInfo writes, since the record offsets are computed from it: 2 + 16 * 16
// + 16 + 1 + 1 + 2 = 278.
constexpr std::size_t kAppInfoSize = 278;
constexpr std::uint8_t kRecordStart[] = {0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x00};
constexpr std::uint8_t kRecordEnd[] = {0x00, 0xFF};

// Each value is an index into kCategories in AppendAppInfo and goes into the record list as the
// entry's attribute byte, so the two must be changed together.
enum Category : std::uint8_t {
    kFieldLabels = 1,
    kDataRecords = 2,
    kPreferences = 4,
    kDataType = 5,
    kFieldLengths = 6,
};

// A value as it stands in the line, the doubled quotes of a quoted one still
// doubled; an unquoted value is taken as it stands, quotes and all.
struct RawValue {
    std::string_view text;
    std::size_t doubledQuotes = 0;
    // Where each doubled quote begins, in the `pairs` the split was given.
    const char* const* doubledAt = nullptr;
    // The length once each doubled quote counts as one: a""b has 4 characters and one pair, which
    // gives 3.
    std::size_t Length() const { return text.size() - doubledQuotes; }
};

// A quoted field ends at a quote that is not doubled, and takes the
// character after it along; a doubled quote inside it stands for one quote.
// Others end at the separator. Stops after `maxFields`; `more` tells whether
// the line went on.
void SplitMobileDbLine(std::string_view line, char separator, std::size_t maxFields, std::vector<RawValue>& fields,
                       std::vector<const char*>& pairs, bool& more) {
    fields.clear();
    pairs.clear();
    more = false;
    std::size_t p = 0;
    const std::size_t n = line.size();
    // Where `c` next stands at or after `from`, or npos.
    auto find = [&line, n](char c, std::size_t from) {
        const char* at = FindByte(line.data() + from, line.data() + n, c);
        return at == line.data() + n ? std::string_view::npos : static_cast<std::size_t>(at - line.data());
    };
    for (;;) {
        if (fields.size() == maxFields) {
            more = true;
            break;
        }
        if (p < n && line[p] == '"') {
            const std::size_t start = p + 1;
            const std::size_t pairsBefore = pairs.size();
            const std::size_t close =
                static_cast<std::size_t>(SkipQuotedText(line.data() + start, line.data() + n, pairs) - line.data());
            fields.push_back({line.substr(start, close - start), pairs.size() - pairsBefore});
            // The closing quote was the last character, or there was none. Otherwise p lands at
            // most on n: after "a", with nothing behind the separator, the next round adds an
            // empty last field.
            if (close + 1 >= n) break;
            p = close + 2;
        } else {
            std::size_t end = find(separator, p);
            if (end == std::string_view::npos) {
                fields.push_back({line.substr(p)});
                break;
            }
            fields.push_back({line.substr(p, end - p)});
            p = end + 1;
        }
    }
    // Each value's doubled quotes follow those of the values before it.
    std::size_t first = 0;
    // Done only now because pairs may move its storage while it grows. With 1, 0 and 2 doubled
    // quotes, the values start at pairs 0, 1 and 1. The pointers hold until pairs is next changed.
    for (RawValue& value : fields) {
        value.doubledAt = pairs.data() + first;
        first += value.doubledQuotes;
    }
}

std::string Unescaped(const RawValue& value) {
    if (value.doubledQuotes == 0) return std::string(value.text);
    std::string text;
    AppendUnescaped(text, value.text);
    return text;
}

// Fields carry their number from 0 in two bytes and no length, so a reader finds the end of a
// value by the marker bytes around it.
void AppendRecord(palmdb::Bytes& out, const std::vector<std::string>& texts) {
    palmdb::PutBytes(out, kRecordStart, sizeof kRecordStart);
    std::uint32_t number = 0;
    for (const std::string& text : texts) {
        palmdb::PutU16BE(out, number++);
        palmdb::PutBytes(out, text.data(), text.size());
    }
    palmdb::PutBytes(out, kRecordEnd, sizeof kRecordEnd);
}

// Has to agree byte for byte with what SecondPass writes. Values of 2 and 1 characters give 6 + 2
// for the markers, then 4 and 3, which is 15.
std::uint32_t RecordSize(const std::vector<RawValue>& values) {
    std::uint32_t size = sizeof kRecordStart + sizeof kRecordEnd;
    for (const RawValue& value : values) size += static_cast<std::uint32_t>(2 + value.Length());
    return size;
}

void AppendAppInfo(palmdb::Bytes& out) {
    static const char* const kCategories[] = {"Unfiled", "FieldLabels", "DataRecords", "DataRecordsFout",
                                              "Preferences", "DataType", "FieldLengths"};
    palmdb::PutU16BE(out, 0);
    for (std::size_t i = 0; i < 16; ++i) {
        std::string name = i < std::size(kCategories) ? kCategories[i] : std::string();
        // Named categories are filled to 16 bytes with spaces and get no NUL; the resize after
        // this one then changes only the empty names, which become 16 NULs.
        if (!name.empty()) name.resize(16, ' ');
        name.resize(16, '\0');
        palmdb::PutBytes(out, name.data(), 16);
    }
    for (std::uint32_t i = 0; i < 16; ++i) palmdb::PutU8(out, i);
    palmdb::PutU8(out, 15);
    palmdb::PutU8(out, 0);
    palmdb::PutU16BE(out, 0);
}

// Positions without a part, or with an empty one, keep "80"; parts past the
// twentieth have no place.
std::vector<std::string> ColumnWidths(const std::string& text) {
    std::vector<std::string> widths(kMaxFields, "80");
    std::size_t position = 0;
    std::size_t start = 0;
    while (position < kMaxFields) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The part is taken over as text, with no check that it is a number. "40,,60" gives 40,
        // 80, 60 and then 80 for the other seventeen positions.
        if (!part.empty()) widths[position] = part;
        ++position;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return widths;
}

// Holds the state of one conversion. Run fills the paths, name and separator first, FirstPass then
// sets labels_ and recordSizes_, and SecondPass relies on both and on output_ being created.
class MobileDbConversion {
public:
    MobileDbConversion(const char* const* args, char* message, ConverterFiles& files, ConversionReport* progress)
        : args_(args), message_(message), files_(files), progress_(progress) {}

    int Run();

private:
    // Returns 1 so that a caller can set the message and leave in one statement.
    int Fail(const std::string& text) {
        SetMessage(message_, text);
        return 1;
    }
    int FirstPass(CsvTextReader& reader);
    int SecondPass();

    const char* const* args_;
    char* message_;
    ConverterFiles& files_;
    ConversionReport* progress_;

    std::string inputPath_;
    std::string outputPath_;
    std::string databaseName_;
    char separator_ = ',';
    std::unique_ptr<ScratchOutput> output_;
    std::vector<std::string> labels_;
    // Refilled for every line. The values are views into the line last read and point into pairs_,
    // so neither outlives the next split.
    std::vector<RawValue> fields_;
    std::vector<const char*> pairs_;
    // One size per data row, in input order; its length also serves as the row number in the
    // messages, which therefore count from 0.
    std::vector<std::uint32_t> recordSizes_;
};

int MobileDbConversion::FirstPass(CsvTextReader& reader) {
    std::string_view line;
    bool lineEnd = false;
    bool more = false;
    if (reader.ReadLine(kLineChars, line)) {
        if (reader.LineCut()) return Fail("Field label line too long\n");
        SplitMobileDbLine(LineText(line, lineEnd), separator_, kMaxFields, fields_, pairs_, more);
        // Copied out, because fields_ is reused for the data rows while the labels are needed
        // until the end.
        for (const RawValue& label : fields_) labels_.push_back(Unescaped(label));
    }
    const std::size_t fieldCount = labels_.size();
    while (reader.ReadLine(kLineChars, line) && !reader.Failed()) {
        const int row = static_cast<int>(recordSizes_.size());
        char text[64];
        if (recordSizes_.size() == kMaxRows) {
            std::snprintf(text, sizeof text, "Too many records in input file at record %d\n", row);
            return Fail(text);
        }
        if (reader.LineCut()) {
            std::snprintf(text, sizeof text, "Input record too long at record %d\n", row);
            return Fail(text);
        }
        // Splitting stops at the number of labels, so further fields are dropped: with three
        // labels, a,b,c,d keeps a, b and c. A row with too few fields is refused below.
        SplitMobileDbLine(LineText(line, lineEnd), separator_, fieldCount, fields_, pairs_, more);
        if (fields_.size() < fieldCount) {
            std::snprintf(text, sizeof text, "Not enough fields at record %d\n", row);
            return Fail(text);
        }
        const std::uint32_t size = RecordSize(fields_);
        // A line that could be read whole can still be too large as a record, since each field
        // adds two bytes for its number and the markers add eight.
        if (size > palmdb::kHandheldMaxRecordSize) {
            return Fail("Record larger than " + std::to_string(palmdb::kHandheldMaxRecordSize) + " bytes at record " +
                        std::to_string(row) + "\n");
        }
        recordSizes_.push_back(size);
    }
    // The loop also ends on a read error, so this check keeps a partly read input from passing as
    // a complete one.
    if (reader.Failed()) return Fail(inputPath_);
    return 0;
}

int MobileDbConversion::SecondPass() {
    auto input = files_.OpenInput(inputPath_);
    if (!input) return Fail(inputPath_);
    CsvTextReader reader(*input);
    std::string_view line;
    // Steps over the header line, whose labels are already in the first special record.
    reader.ReadLine(kLineChars, line);
    const int total = static_cast<int>(recordSizes_.size());
    const std::string changed = "Input file changed during conversion\n";
    bool lineEnd = false;
    bool more = false;
    if (progress_) progress_->Progress(-1, total, databaseName_.c_str());
    std::size_t row = 0;
    while (reader.ReadLine(kLineChars, line) && !reader.Failed()) {
        if (row == recordSizes_.size()) return Fail(changed);
        if (progress_) progress_->Progress(static_cast<int>(row), total, databaseName_.c_str());
        if (reader.LineCut()) return Fail(changed);
        SplitMobileDbLine(LineText(line, lineEnd), separator_, labels_.size(), fields_, pairs_, more);
        // The offsets are already written, so the size must match. The field count is checked too
        // because sizes can agree by chance: one value of 5 characters makes 15 bytes, as do two
        // of 2 and 1.
        if (RecordSize(fields_) != recordSizes_[row++] || fields_.size() < labels_.size()) return Fail(changed);
        output_->Put(kRecordStart, sizeof kRecordStart);
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            output_->PutU16BE(static_cast<std::uint32_t>(i));
            const RawValue& value = fields_[i];
            // Writes the value piecewise, using the quote positions found by the split, so no
            // unescaped copy is built for each field.
            ForEachRunBetweenPairs(value.text.data(), value.text.data() + value.text.size(), value.doubledAt,
                                   value.doubledQuotes, [this](const char* data, std::size_t size) {
                                       output_->PutRun(reinterpret_cast<const std::uint8_t*>(data), size);
                                   });
        }
        output_->Put(kRecordEnd, sizeof kRecordEnd);
    }
    // Tested before the row count, because a read error also leaves rows missing and would
    // otherwise be reported as a changed file.
    if (reader.Failed()) return Fail(inputPath_);
    if (row != recordSizes_.size()) return Fail(changed);
    return 0;
}

int MobileDbConversion::Run() {
    SetMessage(message_, std::string());
    for (int i = 1; i <= 5; ++i) {
        if (!args_[i]) return Fail("Invalid arguments\n");
    }
    inputPath_ = args_[1];
    outputPath_ = args_[2];
    databaseName_ = args_[3];
    const std::vector<std::string> widths = ColumnWidths(args_[4]);
    separator_ = UsableSeparator(args_[5][0]);

    auto input = files_.OpenInput(inputPath_);
    if (!input) return Fail(inputPath_);
    {
        // The reader works on *input, so it lives in a scope of its own that ends before input is
        // released; SecondPass opens the file afresh.
        CsvTextReader reader(*input);
        if (int failed = FirstPass(reader)) return failed;
    }
    input.reset();

    const std::size_t recordCount = recordSizes_.size() + kSpecialRecords;
    // The last 2 stands for the two zero bytes appended after the record list further down.
    const std::uint32_t appInfoOffset = static_cast<std::uint32_t>(palmdb::kHeaderSize + palmdb::kRecordEntrySize * recordCount + 2);

    palmdb::Bytes special;
    std::vector<std::uint32_t> specialSizes;
    auto addSpecial = [&](const std::vector<std::string>& texts) {
        std::size_t before = special.size();
        AppendRecord(special, texts);
        specialSizes.push_back(static_cast<std::uint32_t>(special.size() - before));
    };
    // The order of these four calls must match kSpecialCategories, and their number
    // kSpecialRecords. The labels record has as many fields as the header line, the others always
    // have twenty.
    addSpecial(labels_);
    addSpecial(std::vector<std::string>(kMaxFields, std::string(1, '\x01')));
    addSpecial(std::vector<std::string>(kMaxFields, "str"));
    addSpecial(widths);

    // Summed in 64 bits so that the total cannot wrap before it is compared; the 32-bit offsets in
    // the list depend on this check.
    std::uint64_t end = appInfoOffset + kAppInfoSize + special.size();
    for (std::uint32_t size : recordSizes_) end += size;
    if (end > 0xFFFFFFFFu) return Fail("Input file too large\n");

    output_ = std::make_unique<ScratchOutput>(files_, outputPath_);
    if (!output_->Create()) return Fail(outputPath_);

    palmdb::PdbHeader header;
    header.name = databaseName_;
    header.attributes = palmdb::kAttrBackup;
    header.creationDate = kDate;
    header.modificationDate = kDate;
    header.lastBackupDate = kDate;
    header.appInfoOffset = appInfoOffset;
    header.type = palmdb::FourCC("Mdb1");
    header.creator = palmdb::FourCC("Mdb1");
    // Equals the highest unique id handed out below, where entry i gets i + 1.
    header.uniqueIdSeed = static_cast<std::uint32_t>(recordCount);
    header.recordCount = static_cast<std::uint16_t>(recordCount);
    palmdb::Bytes head;
    head.reserve(std::size_t{appInfoOffset} + kAppInfoSize);
    palmdb::AppendHeader(head, header);

    static const std::uint8_t kSpecialCategories[] = {kFieldLabels, kPreferences, kDataType, kFieldLengths};
    std::uint32_t offset = appInfoOffset + kAppInfoSize;
    // Offsets run in the order the parts are written: the special records first, then the data
    // rows, so entry 4 takes its size from recordSizes_[0].
    for (std::size_t i = 0; i < recordCount; ++i) {
        const bool isSpecial = i < kSpecialRecords;
        palmdb::AppendEntry(head, palmdb::RecordListEntry{offset, isSpecial ? kSpecialCategories[i] : std::uint8_t{kDataRecords},
                                                          static_cast<std::uint32_t>(i + 1)});
        offset += isSpecial ? specialSizes[i] : recordSizes_[i - kSpecialRecords];
    }
    head.insert(head.end(), 2, 0);
    AppendAppInfo(head);
    output_->Put(head);
    output_->Put(special);

    if (int failed = SecondPass()) return failed;
    if (!output_->Commit()) return Fail("Could not write output file\n");
    return 0;
}

}  // namespace

int ConvertCsvToMobileDb(int count, const char* const* args, char* message, ConverterFiles& files,
                         ConversionReport* progress) {
    // Run reads entries up to args[5], so six are needed.
    if (count < 6 || !args) {
        SetMessage(message, "Invalid arguments\n");
        return 1;
    }
    // Whatever the conversion throws becomes a return value of 1 here, so callers need no handler
    // of their own.
    try {
        MobileDbConversion conversion(args, message, files, progress);
        return conversion.Run();
    } catch (...) {
        SetMessage(message, "malloc");
        return 1;
    }
}

}  // namespace csvcore
