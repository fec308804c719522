#pragma once
// A converter's report to a plug-in host: progress through the host's
// callback (whose result plug-ins ignore), stage lines to the standard
// output, where a console host may show them.
#include <cstdio>

#include "CsvConverterIo.h"
#include "host/PluginApi.h"

namespace csvcore {

class HostProgressReport : public ConversionReport {
public:
    explicit HostProgressReport(ProgressCallback progress) : progress_(progress) {}

    void Progress(int step, int total, const char* text) override {
        if (progress_ != nullptr) progress_(step, total, text);
    }
    void Console(const std::string& text) override {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    ProgressCallback progress_;
};

}  // namespace csvcore
