/*
 * Gives the five converters one calling form, so that a test can loop over Core values. RunCore
 * passes each the same file set and names and turns its own success value into a bool. HanDBase
 * and Rowkeeper put their text straight into the outcome and return at once; the other three take
 * a command-line style argument array and fill a character buffer, which is copied after the
 * switch.
 */
#pragma once
// Runs any of the five CSV cores on the memory file set with one call, for
// the tests that hold for every core alike.
#include <string>

#include "CsvMemoryFiles.h"
#include "HanDBaseConverter.h"
#include "JFileConverter.h"
#include "JFileProConverter.h"
#include "MobileDbConverter.h"
#include "RowkeeperConverter.h"

namespace csvtest {

enum class Core { kHanDBase, kRowkeeper, kJFile, kJFilePro, kMobileDb };

inline const char* CoreName(Core core) {
    switch (core) {
    case Core::kHanDBase: return "HanDBase";
    case Core::kRowkeeper: return "Rowkeeper";
    case Core::kJFile: return "JFile";
    case Core::kJFilePro: return "JFilePro";
    case Core::kMobileDb: return "MobileDB";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "";
}

struct CoreOutcome {
    bool succeeded = false;
    std::string message;
};

class SilentReport : public csvcore::ConversionReport {
public:
    void Progress(int, int, const char*) override {}
};

// Converts "in.csv" of `files` into "out.PDB".
inline CoreOutcome RunCore(Core core, csvcore::MemoryFiles& files, char separator = ',') {
    SilentReport report;
    CoreOutcome outcome;
    char message[csvcore::kMessageSize] = "";
    switch (core) {
    case Core::kHanDBase: {
        csvcore::HandBaseOptions options;
        options.separator = static_cast<std::uint8_t>(separator);
        // Success is 1 here but 0 for the three converters with argument arrays, so each case
        // makes its own comparison.
        outcome.succeeded =
            csvcore::ConvertCsvToHanDBase(files, report, "in.csv", "out.PDB", "db", options, outcome.message) == 1;
        return outcome;
    }
    case Core::kRowkeeper:
        outcome.succeeded = csvcore::ConvertCsvToRowkeeper(files, report, "in.csv", "out.PDB", "db",
                                                           static_cast<std::uint8_t>(separator),
                                                           outcome.message) == csvcore::kRowkeeperSucceeded;
        return outcome;
    case Core::kJFile: {
        // The first entry stands in the place of a program name and is included in the count of 5.
        const char* args[] = {"jconv.exe", "1", "in.csv", "out.PDB", "db"};
        outcome.succeeded = csvcore::ConvertCsvToJFile(5, args, message, "db", separator, files, nullptr) == 0;
        break;
    }
    case Core::kJFilePro: {
        const char* args[] = {"jconv.exe", "1", "in.csv", "out.PDB", "db"};
        outcome.succeeded = csvcore::ConvertCsvToJFilePro(5, args, message, "db", separator, files, nullptr) == 0;
        break;
    }
    case Core::kMobileDb: {
        // The array stores a pointer into this string, so the string must live until the call
        // returns.
        const std::string separatorText(1, separator);
        const char* args[] = {"mdbconv.exe", "in.csv", "out.PDB", "db", "80", separatorText.c_str()};
        outcome.succeeded = csvcore::ConvertCsvToMobileDb(6, args, message, files, nullptr) == 0;
        break;
    }
    }
    // Only the three cases that break get here; copying the buffer for the others would erase
    // their message.
    outcome.message = message;
    return outcome;
}

inline palmdb::Bytes AsBytes(const std::string& text) { return palmdb::Bytes(text.begin(), text.end()); }

}  // namespace csvtest
