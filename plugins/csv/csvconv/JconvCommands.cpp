/*
 * Runs the three cores that are called like programs, with an argument array. Each command lays
 * its arguments out behind a program name, and Finish turns the core's result into exit code 0 or
 * 1. A wrong argument count gives 2 before any conversion starts.
 */
#include <cstring>

#include "CsvStdioFiles.h"
#include "JFileConverter.h"
#include "JFileProConverter.h"
#include "MobileDbConverter.h"
#include "Subcommands.h"

namespace {

// The three cores share one calling convention: an argument array, the
// message buffer and 0 for success.
int Finish(int result, const char* message) {
    if (result == 0) return 0;
    std::fprintf(stderr, "%s\n", message);
    return 1;
}

}  // namespace

int csvconv::RunJFile(int argc, char** argv) {
    std::uint8_t separator = ',';
    int i = ParseSeparator(argc, argv, separator);
    if (argc - i != 3 && argc - i != 4) return 2;
    // The array has six slots, the last one empty when no info file is named. The count passed
    // below is argc - i + 2, so three arguments give 5 and leave that slot out, while four give 6.
    const char* args[] = {"jconv.exe", "1", argv[i], argv[i + 1], argv[i + 2], argc - i == 4 ? argv[i + 3] : ""};
    csvcore::StdioFiles files;
    char message[csvcore::kMessageSize] = "";
    return Finish(csvcore::ConvertCsvToJFile(argc - i + 2, args, message, argv[i + 2], static_cast<char>(separator),
                                             files, nullptr),
                  message);
}

int csvconv::RunJFilePro(int argc, char** argv) {
    std::uint8_t separator = ',';
    int i = ParseSeparator(argc, argv, separator);
    if (argc - i != 3) return 2;
    const char* args[] = {"jconv.exe", "1", argv[i], argv[i + 1], argv[i + 2]};
    csvcore::StdioFiles files;
    char message[csvcore::kMessageSize] = "";
    return Finish(csvcore::ConvertCsvToJFilePro(5, args, message, argv[i + 2], static_cast<char>(separator), files,
                                                nullptr),
                  message);
}

int csvconv::RunMobileDb(int argc, char** argv) {
    // There is no -s option here: the separator is the last of the five arguments and reaches the
    // core as text.
    if (argc != 5) return 2;
    const char* args[] = {"jconv.exe", argv[0], argv[1], argv[2], argv[3], argv[4]};
    csvcore::StdioFiles files;
    char message[csvcore::kMessageSize] = "";
    return Finish(csvcore::ConvertCsvToMobileDb(6, args, message, files, nullptr), message);
}
