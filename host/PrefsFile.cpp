#include "PrefsFile.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "PathString.h"
#include "PrefsFileLock.h"

namespace {

// The folder, a backslash and the name, as both programs have always
// formed it; false when it does not fit a path buffer.
bool PrefsPath(char* out, const char* folder, const char* name) {
    const int length = std::snprintf(out, kPathBufferSize, "%s\\%s", folder, name);
    return length >= 0 && static_cast<size_t>(length) < kPathBufferSize;
}

// Each writer's bytes go to a temporary file of its own process, so that
// even a save made without the mutex (when it could not be opened) never
// meets another's. One this process left after a crash is simply rewritten.
constexpr char kTemporaryPrefix[] = "LS.prf.";
constexpr char kTemporarySuffix[] = ".tmp";

bool TemporaryPath(char* out, const char* folder) {
    char name[40];
    std::snprintf(name, sizeof name, "%s%lu%s", kTemporaryPrefix, static_cast<unsigned long>(GetCurrentProcessId()),
                  kTemporarySuffix);
    return PrefsPath(out, folder, name);
}

bool IsTemporaryName(const char* name) {
    const size_t length = std::strlen(name), prefix = sizeof kTemporaryPrefix - 1, suffix = sizeof kTemporarySuffix - 1;
    if (length <= prefix + suffix || _strnicmp(name, kTemporaryPrefix, prefix) != 0 ||
        _stricmp(name + length - suffix, kTemporarySuffix) != 0) {
        return false;
    }
    return std::all_of(name + prefix, name + length - suffix,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Run while every other load and save waits: a temporary file found now was
// left by a writer that died before it could replace the file or delete it.
void DeleteLeftTemporaries(const char* folder) {
    char pattern[kPathBufferSize];
    if (!PrefsPath(pattern, folder, "LS.prf.*.tmp")) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        char path[kPathBufferSize];
        if (IsTemporaryName(found.cFileName) && PrefsPath(path, folder, found.cFileName)) DeleteFileA(path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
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

// A program that does not take the lock (an older one, a backup or virus
// scanner) may hold the file for a moment.
constexpr DWORD kHeldPollMs = 10;

bool IsHeld(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Windows refuses to replace a file with "access denied" both while another
// program has it open and when it may not be replaced at all (read-only, or
// rights the user lacks). Asking for the file alone, with the right to
// delete it, tells them apart: only an open elsewhere is a sharing matter.
bool OpenElsewhere(const char* path) {
    HANDLE probe = CreateFileA(path, DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return IsHeld(GetLastError());
    CloseHandle(probe);
    return false;
}

// Calls attempt until it succeeds, fails for another reason, or the
// deadline passes while the file is held: 0, or the error of its last try.
template <typename Attempt, typename Held>
DWORD TryWhileHeld(const PrefsDeadline& deadline, Held held, Attempt attempt) {
    for (;;) {
        if (attempt()) return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        const DWORD left = deadline.Left();
        if (!held(error) || left == 0) return error;
        Sleep(std::min(left, kHeldPollMs));
    }
}

// The archive's object is at most 26 bytes; anything past that is not ours.
constexpr DWORD kReadLimit = 512;

CLSPrefs ReadPrefsFile(const char* path, const PrefsDeadline& deadline, PrefsFileState& state) {
    state = PrefsFileState::kUnreadable;
    HANDLE opened = INVALID_HANDLE_VALUE;
    const DWORD error = TryWhileHeld(deadline, IsHeld, [&] {
        opened = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        return opened != INVALID_HANDLE_VALUE;
    });
    FileHandle file(opened);
    if (error != ERROR_SUCCESS) {
        if (IsHeld(error)) {
            state = PrefsFileState::kBusy;
        } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            state = PrefsFileState::kMissing;
        }
        return CLSPrefs();
    }
    uint8_t bytes[kReadLimit];
    DWORD size = 0;
    if (!ReadFile(file.Get(), bytes, sizeof bytes, &size, nullptr)) return CLSPrefs();
    std::optional<CLSPrefs> read = TryDecodePrefs(bytes, size);
    if (!read) return CLSPrefs();
    state = PrefsFileState::kRead;
    return *read;
}

PrefsSaveResult SaveFailure(DWORD error) {
    if (IsHeld(error)) return PrefsSaveResult::kBusy;
    if (error == ERROR_ACCESS_DENIED) return PrefsSaveResult::kDenied;
    return PrefsSaveResult::kFailed;
}

PrefsSaveResult WritePrefsFile(const CLSPrefs& prefs, const char* folder, const PrefsFileLock& lock,
                               const PrefsDeadline& deadline) {
    char path[kPathBufferSize], temporary[kPathBufferSize];
    if (!PrefsPath(path, folder, kPrefsFileName) || !TemporaryPath(temporary, folder)) {
        return PrefsSaveResult::kFailed;
    }
    // Windows never replaces a read-only file; Wine does when run as root.
    // Refused here on both, at once: no wait makes such a file writable.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return PrefsSaveResult::kDenied;
    }
    if (lock.Exclusive()) DeleteLeftTemporaries(folder);
    const std::vector<uint8_t> bytes = EncodePrefs(prefs);
    FileHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return SaveFailure(GetLastError());
    DWORD count = 0;
    const bool written = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
                         count == bytes.size() && FlushFileBuffers(file.Get());
    DWORD error = written ? ERROR_SUCCESS : GetLastError();
    if (!written && error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;  // a short write sets no error
    if (!file.Close() && error == ERROR_SUCCESS) error = GetLastError();
    if (error == ERROR_SUCCESS) {
        auto held = [&path](DWORD e) { return IsHeld(e) || (e == ERROR_ACCESS_DENIED && OpenElsewhere(path)); };
        error = TryWhileHeld(deadline, held, [&] {
            return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        });
        // Still open elsewhere as the wait ran out: busy, not refused.
        if (error == ERROR_ACCESS_DENIED && OpenElsewhere(path)) error = ERROR_SHARING_VIOLATION;
    }
    if (error == ERROR_SUCCESS) return PrefsSaveResult::kWritten;
    DeleteFileA(temporary);
    return SaveFailure(error);
}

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
    const PrefsDeadline deadline;
    const PrefsFileLock lock(folder, deadline);
    if (!lock.Held()) {
        state = PrefsFileState::kBusy;
        return prefs;
    }
    *prefs = ReadPrefsFile(path, deadline, state);
    return prefs;
}

int SavePrefs(const CLSPrefs* prefs, const char* folder) {
    if (!prefs) return 1;
    const PrefsDeadline deadline;
    const PrefsFileLock lock(folder, deadline);
    return lock.Held() && WritePrefsFile(*prefs, folder, lock, deadline) == PrefsSaveResult::kWritten ? 0 : 1;
}

PrefsSaveResult SaveOwnedPrefs(CLSPrefs& prefs, PrefsFields owned, UnreadablePrefs unreadable, const char* folder,
                               PrefsFileState& found) {
    found = PrefsFileState::kUnreadable;
    char path[kPathBufferSize];
    if (!PrefsPath(path, folder, kPrefsFileName)) return PrefsSaveResult::kFailed;
    const PrefsDeadline deadline;
    const PrefsFileLock lock(folder, deadline);
    if (!lock.Held()) {
        found = PrefsFileState::kBusy;
        return PrefsSaveResult::kBusy;
    }
    CLSPrefs current = ReadPrefsFile(path, deadline, found);
    if (found == PrefsFileState::kBusy) return PrefsSaveResult::kBusy;
    if (found == PrefsFileState::kUnreadable) {
        if (unreadable == UnreadablePrefs::kLeave) return PrefsSaveResult::kUnreadable;
        current = prefs;
    } else if (owned == PrefsFields::kMode) {
        current.SetMode(prefs.GetMode());
    } else {
        current.SetTotalMemory(0, prefs.GetTotalMemory(0));
        current.SetFreeMemory(0, prefs.GetFreeMemory(0));
    }
    const PrefsSaveResult result = WritePrefsFile(current, folder, lock, deadline);
    if (result == PrefsSaveResult::kWritten) prefs = current;
    return result;
}

const char* DescribePrefsSaveFailure(PrefsSaveResult result) {
    switch (result) {
    case PrefsSaveResult::kWritten:
        return "";
    case PrefsSaveResult::kBusy:
        return "the file is in use by another program";
    case PrefsSaveResult::kDenied:
        return "access to the file was denied";
    case PrefsSaveResult::kUnreadable:
        return "the file cannot be read";
    case PrefsSaveResult::kFailed:
        break;
    }
    return "the file could not be written";
}

std::string PrefsFilePath(const char* folder) {
    std::string path = folder;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + kPrefsFileName;
}
