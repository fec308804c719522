#include <cstring>

#include "CsvStdioFiles.h"
#include "RowkeeperConverter.h"
#include "Subcommands.h"

int csvconv::RunRowkeeper(int argc, char** argv) {
    std::uint8_t separator = ',';
    int i = 0;
    if (argc >= 2 && std::strcmp(argv[0], "-s") == 0 && argv[1][0] != '\0') {
        separator = static_cast<std::uint8_t>(argv[1][0]);
        i = 2;
    }
    if (argc - i != 3) return 2;
    csvcore::StdioFiles files;
    ConsoleReport report;
    std::string message;
    int result = csvcore::ConvertCsvToRowkeeper(files, report, argv[i], argv[i + 1], argv[i + 2], separator, message);
    std::fputs("\n", stdout);
    if (result == csvcore::kRowkeeperSucceeded) return 0;
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}
