#pragma once
// A converter's progress calls kept as "step/total<between>text" lines, for
// the native converter tests.
#include <string>
#include <vector>

#include "CsvConverterIo.h"

namespace csvtest {

struct RecordedReport : csvcore::ConversionReport {
    explicit RecordedReport(const char* between = " ") : between_(between) {}
    void Progress(int step, int total, const char* text) override {
        calls.push_back(std::to_string(step) + "/" + std::to_string(total) + between_ + text);
    }
    std::vector<std::string> calls;

private:
    std::string between_;
};

}  // namespace csvtest
