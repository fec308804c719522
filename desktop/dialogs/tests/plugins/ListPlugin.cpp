// A plug-in that gives its extensions as an array of its own making and has
// no Configure; its name and version come from the build, so two copies
// can share a name.
#include "PluginApi.h"

#include <windows.h>

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) {
    return lstrcmpiA(extension, ".lst") == 0;
}

char* LS_PLUGIN_CALL GetPluginName(char* buffer) {
    lstrcpynA(buffer, TEST_PLUGIN_NAME, kPluginNameSize);
    return buffer;
}

char* LS_PLUGIN_CALL GetPluginVersion(char* buffer) {
    lstrcpynA(buffer, TEST_PLUGIN_VERSION, kPluginVersionSize);
    return buffer;
}

StringArray* LS_PLUGIN_CALL GetConversionList(void) {
    auto* list = new StringArray;
    list->Add(".lst");
    list->Add(".LOG");
    return list;
}

int LS_PLUGIN_CALL Convert(const char*, const char*, const char*, char* message, ProgressCallback) {
    lstrcpynA(message, "not for converting", kPluginMessageSize);
    return 1;
}
}
