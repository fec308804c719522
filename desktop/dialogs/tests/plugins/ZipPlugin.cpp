// A converter plug-in for the dialogs' tests: accepts ".zip", names itself,
// lists its extensions and can be configured. Convert writes
// "<base>.pdb" holding the archive's bytes.
#include "PluginApi.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) {
    // The comparison ignores case, so ".ZIP" is accepted too; the dot is part of the extension.
    return lstrcmpiA(extension, ".zip") == 0;
}

char* LS_PLUGIN_CALL GetPluginName(char* buffer) {
    lstrcpynA(buffer, "Zip Test", kPluginNameSize);
    return buffer;
}

char* LS_PLUGIN_CALL GetPluginVersion(char* buffer) {
    lstrcpynA(buffer, "2.5", kPluginVersionSize);
    return buffer;
}

void LS_PLUGIN_CALL GetConversionListStr(char* buffer) {
    // The extensions share one string with '|' between them, so the caller's buffer must hold
    // kConversionListSize bytes.
    lstrcpynA(buffer, ".zip|.jar", kConversionListSize);
}

void LS_PLUGIN_CALL Configure(void) {
    MessageBoxA(nullptr, "configured", "Zip Test Setup", MB_OK);
}

int LS_PLUGIN_CALL Convert(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                           ProgressCallback progress) {
    char source[MAX_PATH * 2];
    // No separator is put between folder and name, so sourceFolder must end in a backslash, as
    // must destinationFolder below: "C:\in\" and "a.zip" give "C:\in\a.zip".
    std::snprintf(source, sizeof source, "%s%s", sourceFolder, fileName);
    char base[MAX_PATH];
    lstrcpynA(base, fileName, sizeof base);
    // Only the last dot is cut, so "book.v2.zip" becomes "book.v2.pdb"; a name without a dot is
    // kept whole.
    if (char* dot = std::strrchr(base, '.')) {
        *dot = '\0';
    }
    char output[MAX_PATH * 2];
    std::snprintf(output, sizeof output, "%s%s.pdb", destinationFolder, base);
    // FALSE lets the copy replace an existing output. The message is written only on failure,
    // together with the result 1.
    if (!CopyFileA(source, output, FALSE)) {
        std::snprintf(message, kPluginMessageSize, "cannot copy %s", source);
        return 1;
    }
    return 0;
}
}
