/*
 * Passes the host's reports to the HotSync log, as finished text or as a format with its argument;
 * only PluginErrorBox marks its entry as an error.
 */
#include <cstdio>

#include "HostLog.h"
#include "PluginHost.h"
#include "PluginReport.h"

void PluginErrorBox(const char* text) { HostLogEntry(text, kLogActivityError); }

void ReportPluginFolder(const char* folder) { HostLogFormattedEntry(kLogActivityText, "Plugin Path: %s", folder); }

void ReportPluginLoaded(const char* fileName) {
    // The fixed text takes 26 characters and the NUL one more, within the 32 extra bytes.
    char text[kPluginPathSize + 32];
    std::snprintf(text, sizeof text, "Lodestow:  loaded plugin %s.", fileName);
    HostLogEntry(text, kLogActivityText);
}

void ReportMissingCanConvert() {
    HostLogFormattedEntry(kLogActivityText, "ERROR: Unable to call CanConvert() for an installed plugin!", nullptr);
}
