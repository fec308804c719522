/*
 * Runs the Rowkeeper conversion from the command line, with stage text on stdout, failure text on
 * stderr and exit code 0, 1 or, for wrong arguments, 2.
 */
#include "CsvStdioFiles.h"
#include "RowkeeperConverter.h"
#include "Subcommands.h"

int csvconv::RunRowkeeper(int argc, char** argv) {
    std::uint8_t separator = ',';
    int i = ParseSeparator(argc, argv, separator);
    if (argc - i != 3) return 2;
    csvcore::StdioFiles files;
    ConsoleReport report;
    std::string message;
    int result = csvcore::ConvertCsvToRowkeeper(files, report, argv[i], argv[i + 1], argv[i + 2], separator, message);
    // Ends the stage text on success and failure alike.
    std::fputs("\n", stdout);
    if (result == csvcore::kRowkeeperSucceeded) return 0;
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}
