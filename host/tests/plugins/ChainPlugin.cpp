// Hands on intermediate files in every way a plug-in may name them, chosen
// by the document's extension (see Convert).
#include <windows.h>

#include <algorithm>

#include "PluginApi.h"
#include "TestPluginFiles.h"

namespace {

const char* const kExtensions[] = {".doc", ".ppt", ".xls", ".loop", ".empty", ".long", ".full", ".tobad", ".tonoc"};

// Writes at most kPluginMessageSize bytes with the final NUL among them, so a name too long for
// the buffer arrives cut short while the result still says intermediate.
int Intermediate(char* message, const std::string& name) {
    std::snprintf(message, kPluginMessageSize, "%s", name.c_str());
    return kConvertIntermediate;
}

}  // namespace

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) {
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return testplugin::SameExtension(extension, known); });
}

int LS_PLUGIN_CALL Convert(const char* source, const char* destination, const char* fileName, char* message,
                           ProgressCallback) {
    const std::string base = testplugin::BaseName(fileName);
    const std::string extension = testplugin::Extension(fileName);
    // The folder and name are joined without a separator, so destination must already end in one.
    // For "report.doc" this writes "report.txt" into destination and reports just "report.txt",
    // with no folder.
    auto bare = [&](const char* next) {
        testplugin::WriteText(destination + base + next, "intermediate");
        return Intermediate(message, base + next);
    };
    if (extension == ".doc") return bare(".txt");
    if (extension == ".xls") return bare(".csv");
    // Hands back the very name it was given, so a host that follows intermediates has to stop the
    // chain itself.
    if (extension == ".loop") return bare(".loop");
    if (extension == ".tobad") return bare(".bad");
    if (extension == ".tonoc") return bare(".noc");
    if (extension == ".ppt") {
        // A full path, into the source folder rather than the destination.
        const std::string path = source + base + ".doc";
        testplugin::WriteText(path, "intermediate");
        return Intermediate(message, path);
    }
    // The message stays untouched here, so the host finds in the buffer whatever it held before
    // the call.
    if (extension == ".empty") return kConvertIntermediate;
    if (extension == ".long") return Intermediate(message, std::string(250, 'n') + ".txt");
    if (extension == ".full") {
        // Every byte is 'f' and there is no NUL, so a reader must stop at kPluginMessageSize.
        std::memset(message, 'f', kPluginMessageSize);
        return kConvertIntermediate;
    }
    std::snprintf(message, kPluginMessageSize, "unexpected %s", fileName);
    return 1;
}
}
