/*
 * Turns comma-separated rows into a Palm database by reading the input twice. SetUpFields measures
 * every row first, because the record list stands before the bodies and needs their offsets; Run
 * then lays out the file, writes header and list, and encodes the rows one by one on the second
 * pass. The lengths in dataSizes_ tie the passes together: the second must reproduce them exactly.
 * Output is committed only after the last check, so an earlier return leaves it uncommitted.
 */
#include "HanDBaseConverter.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "HanDBaseRecords.h"
#include "palmdb/DatabaseWriter.h"
#include "palmdb/HandheldLimits.h"

namespace csvcore {

using palmdb::Bytes;

namespace {

constexpr std::size_t kPopupListCount = kHanDBaseFieldCount;
// The master record and the pop-up lists come first, so the first data row is record 31, counting
// from 0.
constexpr std::size_t kRecordsBeforeData = 1 + kPopupListCount;
constexpr std::size_t kAppInfoSize = 40;

std::string Format(const char* format, const std::string& text) {
    // The 64 spare bytes hold the format's own words and the NUL; a format with more fixed text
    // than that would be cut short.
    std::vector<char> buffer(text.size() + 64);
    std::snprintf(buffer.data(), buffer.size(), format, text.c_str());
    return buffer.data();
}

std::string Format(const char* format, long long number) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(number));  // the formats take %d
    return buffer;
}

class Conversion {
public:
    Conversion(ConverterFiles& files, ConversionReport& report, std::string& message)
        : files_(files), report_(report), message_(message) {}

    int Run(const std::string& inputPath, const std::string& outputPath, const std::string& databaseName,
            const HandBaseOptions& options);

private:
    // Returns Run's failure value, so a caller can report and leave in one statement.
    int Fail(const std::string& text) {
        message_ = "HandBase plugin error: " + text;
        report_.Console("ERROR:" + text + "\n");
        return 0;
    }

    bool SetUpFields(HanDBaseRowReader& reader, bool includeNames, std::string& failure);

    ConverterFiles& files_;
    ConversionReport& report_;
    std::string& message_;
    HanDBaseFields fields_ = DefaultHanDBaseFields();
    int usedFields_ = 0;
    // Body length of each data record, from the first pass.
    std::vector<std::uint32_t> dataSizes_;
};

// One pass over the input: the first row sets the number of used fields (and
// their names), the data rows the widths, the row count and the length of
// each record body, so the list can be written before the bodies without
// holding them.
bool Conversion::SetUpFields(HanDBaseRowReader& reader, bool includeNames, std::string& failure) {
    if (!reader.Rewind()) {
        failure = "ERROR:Setting up MasterRecord!";
        return false;
    }
    HanDBaseRow row;
    std::vector<std::size_t> longest(kHanDBaseFieldCount, 0);
    std::size_t rows = 0;
    while (reader.ReadCsvRecord(row)) {
        ++rows;
        // A row cut short by a read error must not be measured; the check after the loop reports
        // it.
        if (reader.Failed()) break;
        if (rows == 1) {
            // The first row fixes the count for the whole database. If it has 3 values, a later
            // row of 5 is measured and encoded with 3, and one of 2 has an empty third.
            usedFields_ = std::min(row.FieldCount(), kHanDBaseFieldCount);
            for (int k = 0; k < usedFields_; ++k) {
                fields_[k].type = kFieldText;
                // The name is copied because Value returns a view into the row's buffer, which the
                // next ReadCsvRecord overwrites.
                if (includeNames) fields_[k].name = std::string(row.Value(k).substr(0, 19));
            }
            // The names row gets no entry in dataSizes_ but stays counted in rows, so the messages
            // below number it as 1. A quoted value spanning several lines still counts as one row.
            if (includeNames) continue;
        }
        // Tested before the append, so exactly 65504 rows pass: with the 31 records in front they
        // make 65535, the most the 16-bit record count can hold.
        if (dataSizes_.size() == kHanDBaseMaxDataRows) {
            failure = Format("ERROR:More than 65504 records at line %d!", static_cast<long long>(rows));
            return false;
        }
        for (int k = 0; k < usedFields_; ++k) {
            std::size_t length = row.Value(k).size();
            // Keeps the width below within 16 bits: 65525 + 10 is 65535.
            if (length > kHanDBaseMaxValueLength) {
                failure = Format("ERROR:Value longer than 65525 bytes in line %d!", static_cast<long long>(rows));
                return false;
            }
            longest[k] = std::max(longest[k], length);
        }
        const std::size_t size = EncodedRecordSize(row, usedFields_);
        if (size > palmdb::kHandheldMaxRecordSize) {
            const std::string format =
                "ERROR:Record larger than " + std::to_string(palmdb::kHandheldMaxRecordSize) + " bytes in line %d!";
            failure = Format(format.c_str(), static_cast<long long>(rows));
            return false;
        }
        dataSizes_.push_back(static_cast<std::uint32_t>(size));
    }
    // Catches both the break above and a read that returned false because of an error rather than
    // the end of the input.
    if (reader.Failed()) {
        // The data row being read when the input failed, counted as the
        // second pass counts them.
        failure = Format("Error:Reading Line %d!", static_cast<long long>(dataSizes_.size() + 1));
        return false;
    }
    // Without data rows there is nothing to measure, and the fields keep their default widths.
    if (dataSizes_.empty()) return true;
    for (int k = 0; k < usedFields_; ++k) {
        fields_[k].width = static_cast<std::uint16_t>(longest[k] + 10);
        // A longest value of 244 bytes gives width 254 and stays plain text; 245 gives 255 and
        // becomes long text.
        if (longest[k] >= 245) fields_[k].type = kFieldLongText;
    }
    return true;
}

int Conversion::Run(const std::string& inputPath, const std::string& outputPath, const std::string& databaseName,
                    const HandBaseOptions& options) {
    std::unique_ptr<InputFile> input = files_.OpenInput(inputPath);
    if (!input) return Fail(Format("Opening File: %s for Reading\n", inputPath));
    // The reader draws on *input, so input is declared first and outlives it.
    HanDBaseRowReader reader(*input, options.separator);

    report_.Console("Getting Fields Information...\n");
    std::string failure;
    if (!SetUpFields(reader, options.includeFieldNames, failure)) return Fail(failure);
    const std::size_t n = dataSizes_.size();

    palmdb::PdbHeader header;
    header.name = databaseName;
    header.attributes = palmdb::kAttrBackup;
    // These dates are constants, not the clock, so they are the same in every database written.
    header.creationDate = 0x3548E7FE;
    header.modificationDate = 0x3548E803;
    header.modificationNumber = 86;
    header.type = palmdb::FourCC("PmDB");
    header.creator = palmdb::FourCC("PmDB");

    // The list in front of the bodies needs their offsets.
    std::vector<std::size_t> sizes(1, kMasterRecordSize);
    // Fills records 1 to 30 with a length of 3 each, which must match the zero bytes written for
    // the pop-up lists below.
    sizes.resize(kRecordsBeforeData, 3);
    sizes.insert(sizes.end(), dataSizes_.begin(), dataSizes_.end());
    std::optional<palmdb::DatabaseLayout> layout = palmdb::LayOutDatabase(false, kAppInfoSize, 0, sizes);
    if (!layout) return Fail("ERROR:Database larger than 4 GB!");
    header.appInfoOffset = layout->appInfoOffset;
    // The cast loses nothing, because SetUpFields has limited the data rows.
    header.recordCount = static_cast<std::uint16_t>(sizes.size());

    // Created only once measuring and layout have succeeded, so the failures above never touch the
    // output path.
    std::unique_ptr<OutputFile> output = files_.CreateOutput(outputPath);
    if (!output) return Fail(Format("Couldn't open %s file for writing", outputPath));

    report_.Console("Writing Records Header...\n");
    // One piece of output at a time, a record or an entry past its chunk.
    Bytes out;
    out.reserve(kOutputChunk + palmdb::kHandheldMaxRecordSize);
    palmdb::AppendHeader(out, header);
    for (std::uint32_t at : layout->entryOffsets) {
        palmdb::AppendEntry(out, palmdb::RecordListEntry{at, 0, 0});
        if (out.size() >= kOutputChunk) {
            output->Write(out.data(), out.size());
            out.clear();
        }
    }
    // Two zero bytes close the record list, and the 40 bytes of application info follow, also
    // zero.
    out.insert(out.end(), 2 + kAppInfoSize, 0);
    AppendMasterRecord(out, fields_);
    report_.Console("Writing Popups for fields...\n");
    out.insert(out.end(), 3 * kPopupListCount, 0);

    if (!reader.Rewind()) return Fail("ERROR:Setting up MasterRecord!");
    HanDBaseRow row;
    // Steps over the names row, which has no measured length; row 0 of the loop must be the first
    // data row.
    if (options.includeFieldNames) reader.ReadCsvRecord(row);
    report_.Progress(-1, static_cast<int>(n), databaseName.c_str());
    for (std::size_t i = 0; i < n; ++i) {
        report_.Progress(static_cast<int>(i), static_cast<int>(n), databaseName.c_str());
        // A row that is missing or reads differently now means the input
        // changed since it was measured.
        if (!reader.ReadCsvRecord(row) || reader.Failed() || EncodeRecord(out, row, usedFields_) != dataSizes_[i]) {
            return Fail(Format("Error:Reading Line %d!", static_cast<long long>(i + 1)));
        }
        if (out.size() >= kOutputChunk) {
            output->Write(out.data(), out.size());
            out.clear();
        }
    }
    // Rows the first pass did not see mean the input grew meanwhile.
    if (reader.ReadCsvRecord(row) || reader.Failed())
        return Fail(Format("Error:Reading Line %d!", static_cast<long long>(n + 1)));
    output->Write(out.data(), out.size());
    // Earlier write errors surface here too, since Write itself reports none.
    if (!output->Commit()) return Fail(Format("Couldn't open %s file for writing", outputPath));
    return 1;
}

}  // namespace

int ConvertCsvToHanDBase(ConverterFiles& files, ConversionReport& report, const std::string& inputPath,
                         const std::string& outputPath, const std::string& databaseName,
                         const HandBaseOptions& options, std::string& message) {
    // A new object for each call, because dataSizes_ is only ever appended to.
    Conversion conversion(files, report, message);
    try {
        return conversion.Run(inputPath, outputPath, databaseName, options);
    } catch (const std::bad_alloc&) {
        // Unwinding out of Run has already destroyed the output uncommitted.
        message = "HandBase plugin error: ERROR:Not enough room for recordinfo!!";
        return 0;
    }
}

}  // namespace csvcore
