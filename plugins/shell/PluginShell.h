#pragma once
// The converter plug-in shell. A plug-in library links plugin_shell, defines
// ThisPlugin() and lists in its own .def file the exports it answers; the
// shell supplies their bodies (PluginExports.cpp):
//
//   GetPluginVersion, GetPluginName  copy the identity texts
//   CanConvert                      whole-string, ASCII case-insensitive
//   GetConversionList               a new StringArray of the extensions
//   Configure                       calls identity.configure
//   Convert                         calls identity.convert
//
// No exception leaves an export. A plug-in without a configuration leaves
// Configure out of its .def (the host then reports it as not configurable).
#include <windows.h>

#include <string>
#include <vector>

#include "host/PluginApi.h"

namespace plugin_shell {

using ConvertFunction = int (*)(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                                char* message, ProgressCallback progress);

struct PluginIdentity {
    const char* name = "";     // GetPluginName: at most 51 characters
    const char* version = "";  // GetPluginVersion: at most 55 characters
    // Each with its leading dot, lower case, in the order GetConversionList
    // hands them out. ThisPlugin() is called at every export, so a plug-in
    // whose set follows its settings reads them there.
    std::vector<std::string> extensions;
    // The file name the library is built and shipped as ("pelican.dll").
    const char* moduleFileName = "";
    const char* optionsFileName = nullptr;  // "hb.opt"; null: no options file
    // Creates the configuration dialog, runs it modally and returns when the
    // user closes it; the dialog object lives only for the call. Null when
    // the plug-in has no configuration.
    void (*configure)() = nullptr;
    // The whole conversion: usually PrepareConversion, then the converter.
    ConvertFunction convert = nullptr;
};

// Defined by each plug-in library.
PluginIdentity ThisPlugin();

// The plug-in library's own module handle, for its dialog and string
// resources (the process's handle would find the host's resources instead).
HMODULE PluginModule();

}  // namespace plugin_shell
