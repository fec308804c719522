#pragma once
// One entry per converter core; each returns the process exit code.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "CsvConverterIo.h"

namespace csvconv {

int RunHanDBase(int argc, char** argv);
int RunRowkeeper(int argc, char** argv);
int RunJFile(int argc, char** argv);
int RunJFilePro(int argc, char** argv);
int RunMobileDb(int argc, char** argv);

// A leading "-s SEPARATOR" sets `separator`; returns the index of the first
// argument after it.
inline int ParseSeparator(int argc, char** argv, std::uint8_t& separator) {
    if (argc >= 2 && std::strcmp(argv[0], "-s") == 0 && argv[1][0] != '\0') {
        separator = static_cast<std::uint8_t>(argv[1][0]);
        return 2;
    }
    return 0;
}

// Stage lines go to the standard output, as the converters print them.
class ConsoleReport : public csvcore::ConversionReport {
public:
    void Progress(int, int, const char*) override {}
    void Console(const std::string& text) override { std::fputs(text.c_str(), stdout); }
};

}  // namespace csvconv
