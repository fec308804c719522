// Accepts ".noc" but has no Convert.
#include "PluginApi.h"
#include "TestPluginFiles.h"

extern "C" int LS_PLUGIN_CALL CanConvert(const char* extension) {
    return testplugin::SameExtension(extension, ".noc");
}
