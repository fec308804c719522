// Could convert anything but has no CanConvert, so it is never chosen.
#include <cstring>

#include "PluginApi.h"

extern "C" {

char* LS_PLUGIN_CALL GetPluginName(char* buffer) { return std::strcpy(buffer, "No CanConvert"); }

int LS_PLUGIN_CALL Convert(const char*, const char*, const char*, char*, ProgressCallback) { return 0; }
}
