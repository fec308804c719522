// Accepts ".txt"; writes the base name with ".PDB" into the destination
// folder, holding the file name of the plug-in that made it.
#include <windows.h>

#include "PluginApi.h"
#include "TestPluginFiles.h"

// Set in DllMain and read by Convert, which needs this module's handle: a null handle would name
// the host program instead.
static HMODULE g_self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = instance;
    return TRUE;
}

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) { return testplugin::SameExtension(extension, ".txt"); }

char* LS_PLUGIN_CALL GetPluginName(char* buffer) { return std::strcpy(buffer, "Text Test Plugin"); }

char* LS_PLUGIN_CALL GetPluginVersion(char* buffer) { return std::strcpy(buffer, "1.00"); }

// The array is allocated here and not released in this plug-in; the caller receives the pointer.
StringArray* LS_PLUGIN_CALL GetConversionList() {
    auto* list = new StringArray;
    list->Add(".txt");
    return list;
}

int LS_PLUGIN_CALL Convert(const char* source, const char* destination, const char* fileName, char* message,
                           ProgressCallback progress) {
    // Called without a null check, so the host must pass a callback.
    progress(-1, 1, fileName);
    char self[MAX_PATH];
    GetModuleFileNameA(g_self, self, sizeof self);
    // As with destination below, source needs its trailing separator.
    const std::string input = std::string(source) + fileName;
    if (GetFileAttributesA(input.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::snprintf(message, kPluginMessageSize, "missing input %s", input.c_str());
        return 2;
    }
    // The text is the name the module was loaded under, so a copy of the plug-in under another
    // name can be told apart by its output.
    testplugin::WriteText(std::string(destination) + testplugin::BaseName(fileName) + ".PDB",
                          std::strrchr(self, '\\') + 1);
    progress(1, 1, fileName);
    return kConvertSucceeded;
}
}
