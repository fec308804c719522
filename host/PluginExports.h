#pragma once
#include <windows.h>

// A plug-in export bound by name; plug-ins are bound at every use, never
// cached, since a handle is only good until the list is reloaded.
template <typename Function>
Function PluginExport(HMODULE plugin, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(plugin, name)));
}
