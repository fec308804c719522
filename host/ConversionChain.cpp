#include <windows.h>

#include <cstdio>
#include <cstring>

#include "PathString.h"
#include "PluginExports.h"
#include "PluginHost.h"

namespace {

// The shipped plug-ins chain at most three steps; a longer chain can only be
// plug-ins handing files round in a cycle.
constexpr int kMaxChainedSteps = 16;

// An intermediate file named by a plug-in: the folder part (drive and
// folder, with its trailing separator) and the file name.
struct IntermediateFile {
    char folder[kPluginPathSize];
    const char* name;
    const char* extension;
};

void SplitIntermediate(const char* path, IntermediateFile& file) {
    size_t nameStart = 0;
    for (size_t i = 0; path[i]; ++i)
        if (IsPathSeparator(path[i]) || (i == 1 && path[i] == ':')) nameStart = i + 1;
    std::memcpy(file.folder, path, nameStart);
    file.folder[nameStart] = '\0';
    file.name = path + nameStart;
    const char* dot = std::strrchr(file.name, '.');
    file.extension = dot ? dot : file.name + std::strlen(file.name);
}

bool SamePath(const char* a, const char* b) {
    char fullA[kPluginPathSize], fullB[kPluginPathSize];
    const DWORD lengthA = GetFullPathNameA(a, sizeof fullA, fullA, nullptr);
    const DWORD lengthB = GetFullPathNameA(b, sizeof fullB, fullB, nullptr);
    if (lengthA == 0 || lengthA >= sizeof fullA || lengthB == 0 || lengthB >= sizeof fullB) return false;
    return lstrcmpiA(fullA, fullB) == 0;
}

}  // namespace

int RunConversion(ConvertFn convert, const char* sourceFolder, const char* destinationFolder,
                  const char* fileName, char* message, ProgressCallback progress) {
    char document[kPluginPathSize];
    JoinPath(document, sizeof document, sourceFolder, fileName);

    message[0] = '\0';
    int result = convert(sourceFolder, destinationFolder, fileName, message, progress);
    for (int step = 0; result == kConvertIntermediate; ++step) {
        if (strnlen(message, kPluginMessageSize) == kPluginMessageSize) {
            std::snprintf(message, kPluginMessageSize,
                          "ERROR: unable to convert an intermediate file: its name does not fit the message buffer.");
            return 1;
        }
        char named[kPluginPathSize];
        std::memcpy(named, message, std::strlen(message) + 1);
        message[0] = '\0';

        IntermediateFile file;
        SplitIntermediate(named, file);
        const char* folder = file.folder[0] ? file.folder : destinationFolder;
        char path[kPluginPathSize];
        if (!JoinPath(path, sizeof path, folder, file.name)) {
            std::snprintf(message, kPluginMessageSize, "ERROR: unable to convert %s: the path is too long.", named);
            return 1;
        }
        if (step == kMaxChainedSteps) {
            std::snprintf(message, kPluginMessageSize,
                          "ERROR: unable to convert %s: the plugins handed on more than %d intermediate files.",
                          named, kMaxChainedSteps);
            result = 1;
        } else if (HMODULE plugin = FindPluginForExtension(file.extension); !plugin) {
            std::snprintf(message, kPluginMessageSize, "ERROR: unable to find a plugin to convert %s.", named);
            result = 1;
        } else if (auto next = PluginExport<ConvertFn>(plugin, "Convert"); !next) {
            std::snprintf(message, kPluginMessageSize,
                          "ERROR: unable to find a conversion function in the dll to convert %s.", named);
            return 1;
        } else {
            result = next(folder, destinationFolder, file.name, message, progress);
        }
        // The document the caller handed in is the user's own, whatever a
        // plug-in names as its intermediate file.
        if (!SamePath(path, document)) DeleteFileA(path);
    }
    // A plug-in may fill the whole buffer; callers print it as a string.
    message[kPluginMessageSize - 1] = '\0';
    return result;
}
