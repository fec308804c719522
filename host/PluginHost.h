#pragma once
// The plug-in host: loads the converter plug-ins of one folder, finds the
// one for an extension, asks plug-ins about themselves and runs a
// conversion through every intermediate file the plug-ins hand on.
//
// Two builds of the same code: library "host" (desktop program and
// conversion library) reports in message boxes; "host_conduit" writes the
// HotSync log through HostLog.h. The plug-in list is module-level and not
// guarded: call from one thread at a time.
#include <windows.h>

#include <vector>

#include "PluginApi.h"

using PluginList = std::vector<HMODULE>;

// Loads every "*.dll" of the folder, in the order the folder enumeration
// gives them; a null folder means "lsplugins" under the registry value
// "InstallRoot", else beside the program file. Replaces any list loaded
// before. Verbose adds log entries in the conduit build only.
void LoadPlugins(const char* folder, bool verbose);
void UnloadPlugins();
// The loaded plug-ins in load order (a plug-in's index is its number), or
// null when none are loaded. Handles stay valid until the next Load/Unload.
const PluginList* GetPluginList();

// The first loaded plug-in whose CanConvert accepts the extension (with its
// dot, any case); null when none does.
HMODULE FindPluginForExtension(const char* extension);
// The plug-in's GetPluginName / GetPluginVersion result (the buffer it
// filled), or null when it has no such export. Buffers of kPluginNameSize
// and kPluginVersionSize bytes.
char* QueryPluginName(HMODULE plugin, char* buffer);
char* QueryPluginVersion(HMODULE plugin, char* buffer);
// The extensions the plug-in accepts, or null. The caller destroys the array
// with delete: its virtual destructor returns an array the plug-in made to
// the plug-in's own allocator.
StringArray* QueryPluginConversions(HMODULE plugin);
// True when the plug-in has no Configure ("not configurable"); otherwise
// runs it and returns false.
bool ConfigurePlugin(HMODULE plugin);

// Converts one document with the given Convert entry, then every
// intermediate file it names with the plug-in for that file's extension,
// deleting each intermediate afterwards. Folders end with a backslash;
// message is the caller's kPluginMessageSize-byte buffer. Returns 0 when
// the last step succeeded, the last step's failure value, or 1 when the
// chain could not go on (the reason is in the message buffer).
int RunConversion(ConvertFn convert, const char* sourceFolder, const char* destinationFolder,
                  const char* fileName, char* message, ProgressCallback progress);

// "lsplugins\" beside the file of the module (null: the program file),
// created if missing, into out (kPluginPathSize bytes). Null, with out
// emptied and the reason reported, when the module's path cannot be read or
// does not fit; callers must not use the empty folder.
char* GetDefaultPluginDir(char* out, HMODULE module);
// "lsplugins" (no trailing backslash) under the registry value
// "InstallRoot" of HKEY_CURRENT_USER\Software\Lodestow, into out
// (kPluginPathSize bytes); null, out untouched, when there is none.
char* GetInstalledPluginDir(char* out);

// Reports a plug-in error: a message box titled "Lodestow Plugin Error" in
// the desktop build, a HotSync log error entry in the conduit build.
void PluginErrorBox(const char* text);
