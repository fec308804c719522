#pragma once
// The host's progress function behind a core's progress interface. Hosts
// answer true or false; the converters never act on it.
#include "CsvHostFiles.h"
#include "host/PluginApi.h"

namespace jconvsupport {

class CallbackProgress final : public csvcore::CsvProgress {
public:
    explicit CallbackProgress(ProgressCallback callback) : callback_(callback) {}
    void Step(int step, int total, const char* text) override {
        if (callback_) callback_(step, total, text);
    }

private:
    ProgressCallback callback_;
};

}  // namespace jconvsupport
