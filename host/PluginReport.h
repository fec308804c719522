#pragma once
// Where the plug-in host's reports go. The desktop and library builds
// (PluginReportDesktop.cpp) use message boxes and stay quiet about the rest;
// the conduit build (PluginReportConduit.cpp) writes the HotSync log.

// The folder LoadPlugins is about to read, as it was chosen.
void ReportPluginFolder(const char* folder);
// A plug-in file that was loaded.
void ReportPluginLoaded(const char* fileName);
// A loaded plug-in that FindPluginForExtension skips for want of CanConvert.
void ReportMissingCanConvert();
