/*
 * Provides the engine's file, temporary file and memory services as plain functions gathered in
 * kTable. The engine's opaque file pointer is really a Win32File: Open and Temporary create it
 * through Wrap, and Close releases it, after which the pointer is dead. Failures come back as null
 * or -1. The table carries no user data, so callers that want progress copy it and fill in their
 * own.
 */
#include "Win32HostIo.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "plugins/shell/ReplaceInOneStep.h"

namespace tamarack {
namespace {

constexpr std::size_t kHostPathSize = 1024;
constexpr LONGLONG kLargestFile = 0x7FFFFFFF;
// GetTempFileName needs room for its own "tmpXXXX.tmp" within MAX_PATH.
constexpr DWORD kMaxTemporaryFolder = 239;

// Lives in malloc memory without a constructor, so its members must stay plain data. The path is
// kept for the deletion in Close.
struct Win32File {
    HANDLE handle;
    int deleteOnClose;
    char path[kHostPathSize];
};

Win32File* FileOf(ebook::HostFile* file) { return reinterpret_cast<Win32File*>(file); }

// Takes over the handle even on failure, when it closes it and removes a temporary file, so
// callers can return the result directly. The path must be shorter than kHostPathSize, because the
// copy below is unbounded.
ebook::HostFile* Wrap(HANDLE handle, const char* path, int deleteOnClose) {
    auto* file = static_cast<Win32File*>(std::malloc(sizeof(Win32File)));
    if (!file) {
        CloseHandle(handle);
        if (deleteOnClose) DeleteFileA(path);
        return nullptr;
    }
    file->handle = handle;
    file->deleteOnClose = deleteOnClose;
    std::strcpy(file->path, path);
    return reinterpret_cast<ebook::HostFile*>(file);
}

ebook::HostFile* Open(void*, const char* path, int mode) {
    DWORD disposition = 0;
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    switch (mode) {
    case ebook::kOpenRead:
        disposition = OPEN_EXISTING;
        access = GENERIC_READ;
        break;
    case ebook::kOpenCreate: disposition = CREATE_ALWAYS; break;
    // Keeps the contents of an existing file, where kOpenCreate empties it.
    case ebook::kOpenReadWrite: disposition = OPEN_ALWAYS; break;
    default: return nullptr;
    }
    // Checked before the file is touched, since a create would already have emptied it.
    if (!path || std::strlen(path) >= kHostPathSize) return nullptr;
    HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // A reserved name such as "nul.htm" opens a device, which reads as
    // empty and swallows what is written: only a file on disk will do.
    // Positions are 32-bit and signed: a file of 2 GiB or more could not be
    // read to its end, so it is refused here rather than failing half-way.
    LARGE_INTEGER size;
    // A file of exactly 0x7FFFFFFF bytes is still accepted; one byte more is refused.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) || size.QuadPart > kLargestFile) {
        CloseHandle(handle);
        return nullptr;
    }
    return Wrap(handle, path, 0);
}

int Close(void*, ebook::HostFile* hostFile) {
    Win32File* file = FileOf(hostFile);
    CloseHandle(file->handle);
    // Deletion has to follow the closing of the handle, which was opened without sharing for
    // deletion.
    if (file->deleteOnClose) DeleteFileA(file->path);
    std::free(file);
    return 1;
}

std::int32_t Seek(void*, ebook::HostFile* file, std::int32_t distance, int origin) {
    // Indexed by origin, so the order must follow the engine's seek constants.
    static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < ebook::kSeekStart || origin > ebook::kSeekEnd) return -1;
    // Extends the sign into the upper half of the 64-bit distance. Without it, -10 would be taken
    // as a jump of 4294967286 forward.
    LONG high = distance < 0 ? -1 : 0;
    // The low half of a valid position can equal the failure value, so only the error code tells
    // them apart, and an old one must not linger.
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(FileOf(file)->handle, distance, &high, kMethods[origin]);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
    if (high != 0 || low > 0x7FFFFFFFu) return -1;  // beyond what a 32-bit position can say
    return static_cast<std::int32_t>(low);
}

std::int32_t Read(void*, ebook::HostFile* file, std::int32_t count, void* buffer) {
    DWORD done = 0;
    // A negative count would turn into a huge unsigned one. A read at the end of the file is no
    // error: it returns fewer bytes, or 0.
    if (count < 0 || !ReadFile(FileOf(file)->handle, buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
    return static_cast<std::int32_t>(done);
}

std::int32_t Write(void*, ebook::HostFile* file, std::int32_t count, const void* buffer) {
    DWORD done = 0;
    if (count < 0 || !WriteFile(FileOf(file)->handle, buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
    return static_cast<std::int32_t>(done);
}

ebook::HostFile* Temporary(void*) {
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(sizeof folder, folder);
    // Also catches a folder too long for the buffer, as the call then returns the larger size it
    // needs.
    if (length == 0 || length > kMaxTemporaryFolder) return nullptr;
    char path[MAX_PATH];
    // With 0 as the number, Windows picks an unused name and creates the file, which reserves it;
    // the call below opens it again.
    if (!GetTempFileNameA(folder, "tmp", 0, path)) return nullptr;
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // No Win32File exists yet to delete the reserved file on closing, so it is removed here.
        DeleteFileA(path);
        return nullptr;
    }
    return Wrap(handle, path, 1);
}

// malloc(0) may return null, which would look like a lack of memory, so at least one byte is asked
// for.
void* Allocate(void*, std::uint32_t size) { return std::malloc(size ? size : 1); }

int Free(void*, void* block) {
    std::free(block);
    return 1;
}

int Continue(void*, int, void*) { return 1; }

// Filled by position: the order must match the members of HostIoTable.
const ebook::HostIoTable kTable = {nullptr, &Open, &Close, &Seek, &Read, &Write, &Temporary, &Allocate, &Free, &Continue};

}  // namespace

const ebook::HostIoTable& Win32HostTable() { return kTable; }

ebook::EngineEnvironment Win32Environment() {
    ebook::EngineEnvironment environment = ebook::DefaultEnvironment();
    // The lambda captures nothing, so it can serve as a plain function pointer.
    environment.replaceFile = [](void*, const char* from, const char* to) {
        return plugin_shell::ReplaceInOneStep(from, to);
    };
    return environment;
}

}  // namespace tamarack
