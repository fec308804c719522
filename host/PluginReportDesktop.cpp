/*
 * Shows plug-in errors in an ownerless box that holds up the caller until it is closed, and
 * discards the other reports.
 */
#include <windows.h>

#include "PluginHost.h"
#include "PluginReport.h"

void PluginErrorBox(const char* text) { MessageBoxA(nullptr, text, "Lodestow Plugin Error", MB_ICONERROR); }

void ReportPluginFolder(const char*) {}
void ReportPluginLoaded(const char*) {}
void ReportMissingCanConvert() {}
