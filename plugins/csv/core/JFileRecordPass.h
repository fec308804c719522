#pragma once
// The second pass of both JFile converters: the input read again, its data
// rows written as records that must come out at the sizes the first pass
// measured, since the record list was written from those sizes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CsvConverterIo.h"
#include "CsvQuotedFields.h"
#include "ScratchOutput.h"

namespace csvcore {

struct RecordPassResult {
    std::string error;         // empty on success
    bool inputFailed = false;  // the input could not be opened or read
};

// `writeRecord` gets each data row (after the header line, which is
// skipped) with its number from 1, writes it to `output` and returns an
// error text or an empty string.
RecordPassResult WriteRecordPass(ConverterFiles& files, const std::string& inputPath, std::size_t lineChars,
                                 const std::vector<std::uint32_t>& recordSizes, ScratchOutput& output,
                                 const std::function<std::string(std::string_view, std::size_t)>& writeRecord);

// Writes a data value after CleanField, without a copy of it being made.
inline void PutCleanedValue(ScratchOutput& output, const RawField& field) {
    ForEachCleanedRun(field, [&output](const char* data, std::size_t size) {
        output.PutRun(reinterpret_cast<const std::uint8_t*>(data), size);
    });
}

}  // namespace csvcore
