#pragma once
// A HotSync log for the conduit build of the host that keeps its entries.
#include <string>
#include <vector>

struct RecordedLogEntry {
    bool formatted;
    int activity;
    std::string text;  // formatted entries as the log would show them

    bool operator==(const RecordedLogEntry&) const = default;
};

std::vector<RecordedLogEntry>& RecordedLog();
