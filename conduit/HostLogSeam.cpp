// The plug-in host's reports in the conduit build go to the HotSync log.
// Kept apart from ConduitLog.cpp: the host's and the log library's headers
// both name the activities.
#include "ConduitLog.h"
#include "HostLog.h"

void HostLogEntry(const char* text, int activity) { gannet::LogText(activity, text); }

void HostLogFormattedEntry(int activity, const char* format, const char* argument) {
    gannet::LogFormatted(activity, format, argument);
}
