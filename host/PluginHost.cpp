/*
 * Keeps the loaded plug-in modules in one list and looks up their exports by name when needed.
 * LoadPlugins picks a folder and fills the list, FindPluginForExtension walks it in load order,
 * and the query and configure functions work on one handle from it. UnloadPlugins frees the
 * modules, after which their handles, and arrays they made, must no longer be used. Failures are
 * reported where they are found, so callers up the chain just return.
 */
#include "PluginHost.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "PathString.h"
#include "PluginExports.h"
#include "PluginReport.h"

namespace {

// Null before the first load and after an unload; a load that finds no plug-in leaves an empty
// list instead.
std::unique_ptr<PluginList> g_plugins;

void ReportPathTooLong(const char* path) {
    char text[kPluginMessageSize];
    // The message buffer is shorter than a path buffer, so snprintf may cut the path shown.
    std::snprintf(text, sizeof text, "ERROR: path too long: %s", path);
    PluginErrorBox(text);
}

void ReportLoadFailure(const char* fileName, DWORD error) {
    char text[kPluginMessageSize];
    std::snprintf(text, sizeof text, "WARNING:  error loading plugin %s (%ld)", fileName, static_cast<long>(error));
    PluginErrorBox(text);
}

// The plug-in folder to read, with a trailing backslash, into dir.
bool ChoosePluginFolder(const char* folder, bool verbose, char* dir) {
    if (folder) {
        // Joining with an empty string serves as a copy that refuses a folder too long for dir.
        if (!JoinPath(dir, kPluginPathSize, folder, "")) {
            ReportPathTooLong(folder);
            return false;
        }
    } else if (!GetInstalledPluginDir(dir) && !GetDefaultPluginDir(dir, nullptr)) {
        // GetDefaultPluginDir has already reported the reason.
        return false;
    }
    if (verbose) ReportPluginFolder(dir);
    const size_t length = std::strlen(dir);
    // Room for the backslash must be checked before it is added: without one at the end, 258
    // characters still fit with the NUL, 259 do not.
    if ((length == 0 || dir[length - 1] != '\\') && length + 1 >= kPluginPathSize) {
        ReportPathTooLong(dir);
        return false;
    }
    EnsureTrailingBackslash(dir);
    return true;
}

void LoadPluginFile(const char* dir, const char* fileName, bool verbose) {
    char path[kPluginPathSize];
    if (!JoinPath(path, sizeof path, dir, fileName)) {
        // One file that fails is reported and skipped; the enumeration goes on with the next.
        ReportLoadFailure(fileName, ERROR_FILENAME_EXCED_RANGE);
        return;
    }
    HMODULE plugin = LoadLibraryA(path);
    if (!plugin) {
        ReportLoadFailure(fileName, GetLastError());
        return;
    }
    // From here the list owns the handle, and UnloadPlugins releases it.
    g_plugins->push_back(plugin);
    if (verbose) ReportPluginLoaded(fileName);
}

}  // namespace

void LoadPlugins(const char* folder, bool verbose) {
    // The old plug-ins go first, so earlier handles are invalid even if the new load fails.
    UnloadPlugins();
    // Made before the folder is chosen, because LoadPluginFile appends to it and the early returns
    // below leave it empty, not null.
    g_plugins = std::make_unique<PluginList>();

    char dir[kPluginPathSize];
    if (!ChoosePluginFolder(folder, verbose, dir)) return;
    char pattern[kPluginPathSize];
    if (!JoinPath(pattern, sizeof pattern, dir, "*.dll")) {
        ReportPathTooLong(dir);
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    // A folder without a matching file ends here as well, with no report.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        LoadPluginFile(dir, found.cFileName, verbose);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void UnloadPlugins() {
    if (!g_plugins) return;
    for (HMODULE plugin : *g_plugins) FreeLibrary(plugin);
    g_plugins.reset();
}

const PluginList* GetPluginList() { return g_plugins.get(); }

HMODULE FindPluginForExtension(const char* extension) {
    if (!g_plugins) return nullptr;
    for (HMODULE plugin : *g_plugins) {
        auto canConvert = PluginExport<CanConvertFn>(plugin, "CanConvert");
        if (!canConvert) {
            ReportMissingCanConvert();
            continue;
        }
        // Plug-ins answer with a boolean of one byte; the rest of the
        // register is not theirs to set.
        if (canConvert(extension) & 0xFF) return plugin;
    }
    return nullptr;
}

char* QueryPluginName(HMODULE plugin, char* buffer) {
    auto getName = PluginExport<GetPluginNameFn>(plugin, "GetPluginName");
    return getName ? getName(buffer) : nullptr;
}

char* QueryPluginVersion(HMODULE plugin, char* buffer) {
    auto getVersion = PluginExport<GetPluginVersionFn>(plugin, "GetPluginVersion");
    return getVersion ? getVersion(buffer) : nullptr;
}

// The text export is preferred and its list is built into an array here; the plug-in's own array
// is asked for only when that export is absent.
StringArray* QueryPluginConversions(HMODULE plugin) {
    if (auto getListText = PluginExport<GetConversionListStrFn>(plugin, "GetConversionListStr")) {
        char text[kConversionListSize] = "";
        getListText(text);
        // A plug-in that fills all 256 bytes may leave no NUL, and strtok would run past the
        // buffer.
        text[kConversionListSize - 1] = '\0';
        try {
            auto list = std::make_unique<StringArray>();
            // strtok skips runs of separators, so "doc|;txt" gives two entries and no empty one.
            for (char* piece = std::strtok(text, "|;,"); piece; piece = std::strtok(nullptr, "|;,"))
                list->Add(piece);
            // Ownership passes to the caller; had Add thrown, the unique_ptr would have freed the
            // partial array.
            return list.release();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    auto getList = PluginExport<GetConversionListFn>(plugin, "GetConversionList");
    return getList ? getList() : nullptr;
}

bool ConfigurePlugin(HMODULE plugin) {
    auto configure = PluginExport<ConfigureFn>(plugin, "Configure");
    if (!configure) return true;
    configure();
    return false;
}

char* GetDefaultPluginDir(char* out, HMODULE module) {
    char file[kPluginPathSize];
    const DWORD length = GetModuleFileNameA(module, file, sizeof file);
    if (length == 0) {
        out[0] = '\0';
        char text[kPluginMessageSize];
        std::snprintf(text, sizeof text, "ERROR: unable to find the plugin folder (%ld)",
                      static_cast<long>(GetLastError()));
        PluginErrorBox(text);
        return nullptr;
    }
    // A path that does not fit is cut and the buffer size returned, so a length of 260 means the
    // path is incomplete.
    if (length >= sizeof file) {
        out[0] = '\0';
        // Some Windows versions leave a cut path without a NUL, which the report needs.
        file[sizeof file - 1] = '\0';
        ReportPathTooLong(file);
        return nullptr;
    }
    // Keep the drive and folder of the file, with the separator after them.
    size_t folderEnd = 0;
    // For "C:\app\host.exe" the last separator is at index 6, so folderEnd is 7 and "C:\app\"
    // remains.
    for (size_t i = 0; i < length; ++i)
        if (IsPathSeparator(file[i]) || (i == 1 && file[i] == ':')) folderEnd = i + 1;
    file[folderEnd] = '\0';
    if (!JoinPath(out, kPluginPathSize, file, "lsplugins\\")) {
        ReportPathTooLong(file);
        return nullptr;
    }
    // The result is not looked at, since the call also fails when the folder already exists.
    CreateDirectoryA(out, nullptr);
    return out;
}

char* GetInstalledPluginDir(char* out) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Lodestow", 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    // One byte more than a path buffer: the value need not end in a NUL.
    char root[kPluginPathSize + 1] = "";
    // One less than the size of root, so that root[size] is still inside it when the value fills
    // all 260 bytes.
    DWORD size = kPluginPathSize;
    const LONG status = RegQueryValueExA(key, "InstallRoot", nullptr, nullptr, reinterpret_cast<BYTE*>(root), &size);
    RegCloseKey(key);
    if (status == ERROR_MORE_DATA) {
        ReportPathTooLong("InstallRoot");
        return nullptr;
    }
    if (status != ERROR_SUCCESS) return nullptr;
    root[size] = '\0';
    const size_t length = std::strlen(root);
    char dir[kPluginPathSize];
    // The length test must come first, as it guarantees room for the backslash the next operand
    // adds. The joined path then limits a root without a final backslash to 249 characters: 249 +
    // 1 + 9 = 259.
    if (length + 1 >= kPluginPathSize ||
        !JoinPath(dir, sizeof dir, EnsureTrailingBackslash(root), "lsplugins")) {
        ReportPathTooLong(root);
        return nullptr;
    }
    // The path is put together in dir, so out is written only once nothing can fail.
    std::memcpy(out, dir, std::strlen(dir) + 1);
    return out;
}
