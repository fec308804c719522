// A plug-in that accepts ".tnoc" documents but has no Convert export.
#include "PluginApi.h"

#include <windows.h>

extern "C" int LS_PLUGIN_CALL CanConvert(const char* extension) {
    return lstrcmpiA(extension, ".tnoc") == 0;
}
