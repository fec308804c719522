#pragma once
// One entry per converter core; each returns the process exit code.
#include <cstdio>
#include <string>

#include "CsvConverterIo.h"

namespace csvconv {

int RunHanDBase(int argc, char** argv);
int RunRowkeeper(int argc, char** argv);

// Stage lines go to the standard output, as the converters print them.
class ConsoleReport : public csvcore::ConversionReport {
public:
    void Progress(int, int, const char*) override {}
    void Console(const std::string& text) override { std::fputs(text.c_str(), stdout); }
};

}  // namespace csvconv
