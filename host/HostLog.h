#pragma once
// What the conduit build of the plug-in host writes into the HotSync log.
// The host does not implement these: the conduit does, over the log
// library, and tests supply a recorder.

// Activities of the log entries the host writes.
enum : int {
    kLogActivityText = -1,
    kLogActivityError = 22,
};

// A plain entry.
void HostLogEntry(const char* text, int activity);
// A formatted entry: format with at most one string argument (which may be
// null when format takes none), for the log library to format.
void HostLogFormattedEntry(int activity, const char* format, const char* argument);
