// Accepts ".neg", failing with -7 and its own text, and ".slow", which
// takes a while and records in the environment variable
// LS_TEST_BRIDGE_MAX_AT_ONCE the most conversions that ran inside it at once.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PluginApi.h"
#include "TestPluginFiles.h"

namespace {

std::atomic<int> g_inside;

// The most conversions seen inside at once, kept in the process's
// environment so that it outlives a reload of the plug-in.
const char kMaxVariable[] = "LS_TEST_BRIDGE_MAX_AT_ONCE";

int MaxSoFar() {
    char text[16] = "0";
    GetEnvironmentVariableA(kMaxVariable, text, sizeof text);
    return std::atoi(text);
}

}  // namespace

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) {
    return testplugin::SameExtension(extension, ".neg") || testplugin::SameExtension(extension, ".slow");
}

int LS_PLUGIN_CALL Convert(const char*, const char*, const char* fileName, char* message, ProgressCallback progress) {
    progress(-1, 1, fileName);
    if (testplugin::Extension(fileName) == ".neg") {
        std::snprintf(message, kPluginMessageSize, "negative result for %s", fileName);
        return -7;
    }
    const int inside = ++g_inside;
    if (inside > MaxSoFar()) SetEnvironmentVariableA(kMaxVariable, std::to_string(inside).c_str());
    Sleep(20);
    --g_inside;
    progress(1, 1, fileName);
    return 0;
}
}
