// A separator that the readers already give a meaning (a quote, CR, LF,
// NUL) reads as a comma, wherever it came from.
#include <gtest/gtest.h>

#include "CoreRunner.h"
#include "CsvSeparator.h"
#include "HanDBaseOptions.h"
#include "JFileOptions.h"
#include "MobileDbOptions.h"

namespace csvtest {
namespace {

// Every separator in this array is pushed through two routes and must come out as a comma. The
// first test converts one CSV with a real comma to get a reference per core, then repeats the run
// with each of these bytes and compares success, message and database. The second hands the same
// bytes to the option readers and writers of three formats. Both loop over the array itself, so
// its NUL is a tested element and not a terminator.
const char kUnusable[] = {'"', '\r', '\n', '\0'};

TEST(Separator, UnusableOnesReadAsCommaInEveryCore) {
    // Quoted values with commas and doubled quotes; a quote separator once
    // split x"y"z into three values.
    const std::string csv = "A,B\n\"x,y\",\"a\"\"b\"\nx\"y\"z,2\n";
    for (Core core : {Core::kHanDBase, Core::kRowkeeper, Core::kJFile, Core::kJFilePro, Core::kMobileDb}) {
        SCOPED_TRACE(CoreName(core));
        csvcore::MemoryFiles comma;
        comma.inputs["in.csv"] = AsBytes(csv);
        // The reference only has to be matched, not to succeed: a core that refused this CSV would
        // have to refuse it with the same message for the other separators.
        CoreOutcome expected = RunCore(core, comma, ',');
        for (char separator : kUnusable) {
            csvcore::MemoryFiles files;
            files.inputs["in.csv"] = AsBytes(csv);
            CoreOutcome outcome = RunCore(core, files, separator);
            EXPECT_EQ(outcome.succeeded, expected.succeeded) << int(separator);
            EXPECT_EQ(outcome.message, expected.message) << int(separator);
            EXPECT_EQ(files.committed["out.PDB"], comma.committed["out.PDB"]) << int(separator);
        }
    }
}

TEST(Separator, OptionsFilesNeverHandOutAnUnusableOne) {
    for (char separator : kUnusable) {
        const std::uint8_t hb[] = {1, 0, 0, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(separator), 0, 0, 0};
        EXPECT_EQ(csvcore::ParseHandBaseOptions(hb, sizeof hb).separator, ',') << int(separator);
        csvcore::HandBaseOptions handbase;
        handbase.separator = static_cast<std::uint8_t>(separator);
        // Offset 8 is also where the array above puts its separator, so writing and reading are
        // checked on the same byte.
        EXPECT_EQ(csvcore::SerializeHandBaseOptions(handbase)[8], ',') << int(separator);

        csvcore::JFileOptions jfile;
        EXPECT_FALSE(csvcore::DecodeJFileOptions({1, static_cast<std::uint8_t>(separator)}, jfile));
        EXPECT_EQ(jfile.separator, ',') << int(separator);

        csvcore::MobileDbOptions mobiledb;
        mobiledb.separator = separator;
        std::vector<std::uint8_t> record = csvcore::EncodeMobileDbOptions(mobiledb);
        EXPECT_EQ(record[1], ',') << int(separator);
        // The encoder has already put a comma here, so the unusable byte is patched back in by
        // hand to reach the decoder.
        record[1] = static_cast<std::uint8_t>(separator);
        record[0] = 1;
        EXPECT_FALSE(csvcore::DecodeMobileDbOptions(record, mobiledb));
        // The field was set to the unusable byte above, so a comma here shows that it is replaced
        // although the decoder returns false.
        EXPECT_EQ(mobiledb.separator, ',') << int(separator);
    }
    EXPECT_EQ(csvcore::UsableSeparator(';'), ';');
    // As an unsigned byte 0xA7 stays 167; in a signed char it would be -89 and the comparison
    // would fail.
    EXPECT_EQ(csvcore::UsableSeparator(static_cast<std::uint8_t>(0xA7)), 0xA7);
}

}  // namespace
}  // namespace csvtest
