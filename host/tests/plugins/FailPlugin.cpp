// Accepts ".bad" and fails every conversion with its own result and text
// (for ".fill" a text that fills the whole buffer, without a NUL);
// configurable, counting how often it was configured.
#include "PluginApi.h"
#include "TestPluginFiles.h"

static int g_configured;

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) {
    return testplugin::SameExtension(extension, ".bad") || testplugin::SameExtension(extension, ".fill");
}

int LS_PLUGIN_CALL Convert(const char*, const char*, const char* fileName, char* message, ProgressCallback) {
    const char* extension = std::strrchr(fileName, '.');
    if (extension && testplugin::SameExtension(extension, ".fill")) {
        std::memset(message, 'x', kPluginMessageSize);
        return 5;
    }
    std::snprintf(message, kPluginMessageSize, "conversion failed: %s", fileName);
    return 3;
}

void LS_PLUGIN_CALL Configure() { ++g_configured; }

int LS_PLUGIN_CALL ConfigureCount() { return g_configured; }
}
