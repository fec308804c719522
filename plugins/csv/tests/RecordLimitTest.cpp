// A record larger than the handheld takes would make the conduit refuse the
// whole database at every HotSync, so every core refuses the row instead,
// names it, and leaves no database; a record of exactly the limit passes the
// installer's reader.
#include <gtest/gtest.h>

#include "CoreRunner.h"
#include "palmdb/HandheldLimits.h"
#include "palmdb/PalmDatabaseFile.h"

namespace csvtest {
namespace {

constexpr std::size_t kLimit = palmdb::kHandheldMaxRecordSize;

// How a core's record grows with its row: `fixed` bytes, `perField` bytes
// for each of `fields` values, plus the values' characters.
struct RecordShape {
    std::size_t fields;
    std::size_t fixed;
    std::size_t perField;
    bool header;  // the first line names the fields
};

RecordShape ShapeOf(Core core) {
    switch (core) {
    case Core::kHanDBase: return {1, 3, 3, false};  // category byte, end mark; length and NUL
    case Core::kRowkeeper: return {1, 2, 2, false};  // field count; a zero before and after
    case Core::kJFile: return {20, 0, 1, true};      // NUL
    case Core::kJFilePro: return {50, 0, 3, true};   // length and NUL
    case Core::kMobileDb: return {1, 8, 2, true};    // start and end marks; field number
    }
    return {};
}

// A short row, then a row whose record is `recordBytes` long.
std::string CsvWithRecordOf(Core core, std::size_t recordBytes) {
    const RecordShape shape = ShapeOf(core);
    std::string header;
    std::string shortRow;
    for (std::size_t f = 0; f < shape.fields; ++f) {
        header += (f ? ",F" : "F") + std::to_string(f);
        shortRow += f ? ",x" : "x";
    }
    std::size_t text = recordBytes - shape.fixed - shape.perField * shape.fields;
    std::string longRow;
    for (std::size_t f = 0; f < shape.fields; ++f) {
        const std::size_t share = text / (shape.fields - f);
        longRow += (f ? "," : "") + std::string(share, static_cast<char>('a' + f % 26));
        text -= share;
    }
    return (shape.header ? header + "\n" : "") + shortRow + "\n" + longRow + "\n";
}

struct LimitCase {
    Core core;
    std::size_t recordBytes;
    std::string message;  // empty: the conversion succeeds
};

TEST(RecordLimit, ARecordLargerThanTheHandheldTakesFailsNamingItsRow) {
    const std::string handbase = "HandBase plugin error: ERROR:Record larger than 65505 bytes in line 2!";
    const LimitCase cases[] = {
        {Core::kHanDBase, kLimit, ""},
        {Core::kHanDBase, kLimit + 1, handbase},
        {Core::kRowkeeper, kLimit, ""},
        {Core::kRowkeeper, kLimit + 1, "record 2 is larger than 65505 bytes: in.csv"},
        // A JFile row cannot come near the limit: its values refuse first.
        {Core::kJFile, 20 * 500, ""},
        {Core::kJFile, kLimit + 1, "Input record too long at record : 2 \n"},
        {Core::kJFilePro, kLimit, ""},
        {Core::kJFilePro, kLimit + 1, "Record larger than 65505 bytes at record 2\n"},
        {Core::kMobileDb, kLimit, ""},
        {Core::kMobileDb, kLimit + 1, "Record larger than 65505 bytes at record 1\n"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(std::string(CoreName(c.core)) + " " + std::to_string(c.recordBytes));
        csvcore::MemoryFiles files;
        files.inputs["in.csv"] = AsBytes(CsvWithRecordOf(c.core, c.recordBytes));
        const CoreOutcome outcome = RunCore(c.core, files);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.succeeded, c.message.empty());
        if (!outcome.succeeded) {
            EXPECT_EQ(files.committed.count("out.PDB"), 0u);
            continue;
        }
        // The installer reads the database with the handheld's limit.
        const palmdb::Bytes& db = files.committed["out.PDB"];
        palmdb::MemorySource source(db.data(), db.size());
        palmdb::PalmDatabaseFile file(source);
        palmdb::ReadLimits limits;
        limits.maxRecordSize = palmdb::kHandheldMaxRecordSize;
        palmdb::ReadStatus status = file.ReadHeader();
        if (status == palmdb::ReadStatus::kOk) status = file.ReadEntries(limits);
        EXPECT_EQ(status, palmdb::ReadStatus::kOk) << palmdb::ReadStatusText(status);
        if (status == palmdb::ReadStatus::kOk) {
            EXPECT_EQ(file.EntrySize(file.EntryCount() - 1), c.recordBytes);
        }
    }
}

}  // namespace
}  // namespace csvtest
