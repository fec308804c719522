#include "RecordingHostLog.h"

#include <cstdio>

#include "HostLog.h"

std::vector<RecordedLogEntry>& RecordedLog() {
    static std::vector<RecordedLogEntry> entries;
    return entries;
}

void HostLogEntry(const char* text, int activity) { RecordedLog().push_back({false, activity, text}); }

void HostLogFormattedEntry(int activity, const char* format, const char* argument) {
    char text[1024];
    std::snprintf(text, sizeof text, format, argument);
    RecordedLog().push_back({true, activity, text});
}
