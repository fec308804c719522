#include "PrefsFileLock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

DWORD WaitLimitMs() {
    char text[16];
    const DWORD length = GetEnvironmentVariableA(kPrefsWaitVariable, text, sizeof text);
    if (length == 0 || length >= sizeof text) return kPrefsWaitMs;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value <= kPrefsWaitMs ? static_cast<DWORD>(value) : kPrefsWaitMs;
}

// The folder as the file system names it: full, long and in one case. Only
// for a folder whose identity cannot be read, so that two spellings of it
// that differ in no more than these still come to one name.
std::string CanonicalFolder(const char* folder) {
    const std::string given = std::string(folder) + "\\x";
    std::vector<char> full(MAX_PATH);
    char* name = nullptr;
    DWORD length = GetFullPathNameA(given.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameA(given.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    }
    if (length == 0 || length >= full.size() || !name) return given;
    *name = '\0';  // the folder, ending in a backslash
    std::vector<char> longer(MAX_PATH);
    length = GetLongPathNameA(full.data(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length >= longer.size()) {
        longer.resize(length + 1);
        length = GetLongPathNameA(full.data(), longer.data(), static_cast<DWORD>(longer.size()));
    }
    std::string canonical = length > 0 && length < longer.size() ? longer.data() : full.data();
    CharUpperBuffA(canonical.data(), static_cast<DWORD>(canonical.size()));
    return canonical;
}

// A path may be longer than a mutex name may be, and may hold backslashes,
// which a name may not: the name carries a hash of it. Two folders that
// met on one hash would only wait for each other.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The folder itself, not its spelling: the desktop program and HotSync
// Manager may reach it through different drive letters (a substituted or
// mapped drive) or a "\\?\" prefix, and only the volume and the file index
// are the same on every road. No rights beyond reading attributes are asked,
// and every kind of sharing is allowed, so that no one is kept out of the
// folder while it is open here.
std::optional<BY_HANDLE_FILE_INFORMATION> FolderIdentity(const char* folder) {
    HANDLE opened = CreateFileA(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(opened, &info) != 0;
    CloseHandle(opened);
    // A file system without file indexes gives zero for every folder.
    if (!read || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return std::nullopt;
    return info;
}

}  // namespace

PrefsDeadline::PrefsDeadline() : start_(GetTickCount()), limit_(WaitLimitMs()) {}

DWORD PrefsDeadline::Left() const {
    const DWORD spent = GetTickCount() - start_;  // unsigned: right across the counter's wrap
    return spent >= limit_ ? 0 : limit_ - spent;
}

std::string PrefsLockName(const char* folder) {
    // The two kinds of name differ in form, so that a folder named by its
    // path never meets one named by its identity.
    char name[64];
    if (const std::optional<BY_HANDLE_FILE_INFORMATION> identity = FolderIdentity(folder)) {
        std::snprintf(name, sizeof name, "Lodestow LS.prf %08lx-%08lx%08lx",
                      static_cast<unsigned long>(identity->dwVolumeSerialNumber),
                      static_cast<unsigned long>(identity->nFileIndexHigh),
                      static_cast<unsigned long>(identity->nFileIndexLow));
    } else {
        std::snprintf(name, sizeof name, "Lodestow LS.prf %016llx",
                      static_cast<unsigned long long>(Fnv1a(CanonicalFolder(folder))));
    }
    return name;
}

PrefsFileLock::PrefsFileLock(const char* folder, const PrefsDeadline& deadline) {
    // No "Global\" prefix: HotSync Manager runs in the user's own session,
    // where an unprefixed name lives, and a global one may need rights that
    // a user's programs lack.
    mutex_ = CreateMutexA(nullptr, FALSE, PrefsLockName(folder).c_str());
    if (!mutex_) {
        held_ = true;
        return;
    }
    // An abandoned mutex is ours: its holder died, and the file it was
    // writing is whole, since a save replaces it only once complete.
    const DWORD waited = WaitForSingleObject(mutex_, deadline.Left());
    owned_ = held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

PrefsFileLock::~PrefsFileLock() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
}
