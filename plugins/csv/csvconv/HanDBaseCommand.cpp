/*
 * Parses the command line of the HanDBase conversion, runs it on disk files and turns its outcome
 * into an exit code: 0 for success, 1 with the message on stderr, 2 for wrong arguments.
 */
#include <cstring>

#include "CsvStdioFiles.h"
#include "HanDBaseConverter.h"
#include "Subcommands.h"

int csvconv::RunHanDBase(int argc, char** argv) {
    csvcore::HandBaseOptions options;
    int i = 0;
    // Options end at the first argument without a leading '-', so -n and -s may come in either
    // order.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "-n") == 0) {
            options.includeFieldNames = true;
        } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.separator = static_cast<std::uint8_t>(argv[++i][0]);
        } else {
            return 2;
        }
    }
    if (argc - i != 3) return 2;
    csvcore::StdioFiles files;
    ConsoleReport report;
    std::string message;
    // Success is 1 here, not 0 as in the other converter cores.
    if (csvcore::ConvertCsvToHanDBase(files, report, argv[i], argv[i + 1], argv[i + 2], options, message) == 1) return 0;
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}
