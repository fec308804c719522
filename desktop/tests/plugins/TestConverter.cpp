// A converter plug-in for the tests of Lodestow.exe. ".tdoc" documents
// convert into "<base>.pdb" holding the source path and whether Lodestow's
// progress window was up during the conversion; ".tfail" documents fail.
// ".twait" documents hold the caller (the conduit during a HotSync
// operation) for as long as "<document>.hold" lies beside them, after
// writing "<document>.started" there; their "<base>.pdb" is a record
// database holding the same text, so that the conduit installs it.
#include "PluginApi.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "palmdb/DatabaseWriter.h"

namespace {

void HoldWhileAsked(const char* sourceFolder, const char* fileName) {
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s%s.started", sourceFolder, fileName);
    if (FILE* started = std::fopen(path, "wb")) {
        std::fclose(started);
    }
    std::snprintf(path, sizeof path, "%s%s.hold", sourceFolder, fileName);
    // A test that fails before it lets go must not hang the run.
    for (int i = 0; i < 1200 && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(50);
    }
}

// The text as it stands, or as the one record of a database of the given
// name; no exception may leave the plug-in.
bool WriteOutput(const char* path, const char* databaseName, const char* text) {
    try {
        std::string bytes = text;
        if (databaseName) {
            palmdb::DatabaseContent content;
            content.header.name = databaseName;
            content.header.type = palmdb::FourCC("TEXt");
            content.header.creator = palmdb::FourCC("LsTs");
            content.records.push_back({0, 1, palmdb::Bytes(bytes.begin(), bytes.end())});
            const std::optional<palmdb::Bytes> database = palmdb::BuildDatabase(content);
            if (!database) return false;
            bytes.assign(database->begin(), database->end());
        }
        FILE* file = std::fopen(path, "wb");
        if (!file) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && written;
    } catch (...) {
        return false;
    }
}

}  // namespace

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) {
    return lstrcmpiA(extension, ".tdoc") == 0 || lstrcmpiA(extension, ".tfail") == 0 ||
           lstrcmpiA(extension, ".twait") == 0;
}

int LS_PLUGIN_CALL GetPluginName(char* buffer) {
    lstrcpynA(buffer, "Test Converter", kPluginNameSize);
    return 1;
}

int LS_PLUGIN_CALL Convert(const char* sourceFolder, const char* destinationFolder,
                                                 const char* fileName, char* message, ProgressCallback progress) {
    char base[MAX_PATH];
    lstrcpynA(base, fileName, sizeof base);
    char* dot = std::strrchr(base, '.');
    bool fail = dot && lstrcmpiA(dot, ".tfail") == 0;
    bool wait = dot && lstrcmpiA(dot, ".twait") == 0;
    if (dot) {
        *dot = '\0';
    }
    if (wait) {
        HoldWhileAsked(sourceFolder, fileName);
    }
    if (fail) {
        std::snprintf(message, kPluginMessageSize, "Test converter refused %s", fileName);
        return 1;
    }
    progress(-1, 2, fileName);
    HWND window = FindWindowA(nullptr, "Lodestow Progress");
    bool shown = window && IsWindowVisible(window);
    progress(0, 2, fileName);
    progress(1, 2, fileName);

    char text[MAX_PATH * 2];
    std::snprintf(text, sizeof text, "%s%s|%s", sourceFolder, fileName, shown ? "progress shown" : "no progress");
    char output[MAX_PATH * 2];
    std::snprintf(output, sizeof output, "%s%s.pdb", destinationFolder, base);
    if (!WriteOutput(output, wait ? base : nullptr, text)) {
        std::snprintf(message, kPluginMessageSize, "cannot write %s", output);
        return 1;
    }
    return 0;
}
}
