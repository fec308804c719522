#include "PrefsFile.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "PathString.h"

namespace {

// The folder, a backslash and the name, as both programs have always
// formed it; false when it does not fit a path buffer.
bool PrefsPath(char* out, const char* folder, const char* name) {
    const int length = std::snprintf(out, kPathBufferSize, "%s\\%s", folder, name);
    return length >= 0 && static_cast<size_t>(length) < kPathBufferSize;
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    bool Close() {
        if (!IsOpen()) return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

// The archive's object is at most 26 bytes; anything past that is not ours.
constexpr DWORD kReadLimit = 512;

}  // namespace

CLSPrefs* LoadPrefs(const char* folder) {
    PrefsFileState state;
    return LoadPrefs(folder, state);
}

CLSPrefs* LoadPrefs(const char* folder, PrefsFileState& state) {
    auto* prefs = new CLSPrefs;
    state = PrefsFileState::kUnreadable;
    char path[kPathBufferSize];
    if (!PrefsPath(path, folder, kPrefsFileName)) return prefs;
    FileHandle file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) state = PrefsFileState::kMissing;
        return prefs;
    }
    uint8_t bytes[kReadLimit];
    DWORD size = 0;
    if (!ReadFile(file.Get(), bytes, sizeof bytes, &size, nullptr)) return prefs;
    if (std::optional<CLSPrefs> read = TryDecodePrefs(bytes, size)) {
        *prefs = *read;
        state = PrefsFileState::kRead;
    }
    return prefs;
}

int SavePrefs(const CLSPrefs* prefs, const char* folder) {
    char path[kPathBufferSize], temporary[kPathBufferSize];
    if (!prefs || !PrefsPath(path, folder, kPrefsFileName) || !PrefsPath(temporary, folder, "LS.prf.tmp")) return 1;
    const std::vector<uint8_t> bytes = EncodePrefs(*prefs);
    FileHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return 1;
    DWORD written = 0;
    const bool complete = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size() && FlushFileBuffers(file.Get());
    if (!file.Close() || !complete ||
        !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary);
        return 1;
    }
    return 0;
}

int SaveOwnedPrefs(CLSPrefs& prefs, PrefsFields owned, const char* folder, PrefsFileState& found) {
    std::unique_ptr<CLSPrefs> current(LoadPrefs(folder, found));
    if (found == PrefsFileState::kUnreadable) return 1;
    if (owned == PrefsFields::kMode) {
        current->SetMode(prefs.GetMode());
    } else {
        current->SetTotalMemory(0, prefs.GetTotalMemory(0));
        current->SetFreeMemory(0, prefs.GetFreeMemory(0));
    }
    if (SavePrefs(current.get(), folder) != 0) return 1;
    prefs = *current;
    return 0;
}
