#include "plugins/shell/OptionsFile.h"

#include <cstdio>
#include <string>

#include "plugins/shell/FileNameParts.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

namespace plugin_shell {

bool GetOptionsFilePath(char* out) {
    CopyToBuffer(out, kPathBufferSize, "");
    PluginIdentity identity = ThisPlugin();
    if (identity.optionsFileName == nullptr) return false;

    // The library's own handle, not a lookup by its shipped name: a copy
    // installed under another name still keeps its options beside itself
    // rather than beside the host program.
    char modulePath[kPathBufferSize];
    DWORD length = GetModuleFileNameA(PluginModule(), modulePath, sizeof modulePath);
    // A full buffer means the name was cut (and, on older systems, not
    // terminated).
    if (length == 0 || length >= sizeof modulePath) return false;

    FileNameParts parts = SplitFileName(std::string(modulePath, length));
    std::string path = parts.drive + parts.folder + identity.optionsFileName;
    if (path.size() >= kPathBufferSize) return false;
    CopyToBuffer(out, kPathBufferSize, path);
    return true;
}

bool SaveOptionsRecord(OptionsRecord& record) {
    if (!record.empty()) record[0] = 1;
    char path[kPathBufferSize];
    if (!GetOptionsFilePath(path)) return true;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return true;
    bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0) written = false;
    if (!written) std::remove(path);
    return !written;
}

bool LoadOptionsRecord(OptionsRecord& record) {
    char path[kPathBufferSize];
    if (!GetOptionsFilePath(path)) return true;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return true;
    OptionsRecord stored(record.size());
    std::size_t read = std::fread(stored.data(), 1, stored.size(), file);
    std::fclose(file);
    std::copy(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(read), record.begin());
    return false;
}

}  // namespace plugin_shell
