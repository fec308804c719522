#pragma once
// The lock both programs take around each read, change and write of one
// user's "LS.prf": the desktop program, and the conduit inside HotSync
// Manager's process. It is a named mutex, so a waiter sleeps until the
// holder lets go, and a holder that dies hands it on (abandoned) instead of
// keeping it.
#include <windows.h>

#include <string>

// How long one load or save waits, all told, for the lock and for a file
// that something outside the lock holds open. The other program holds the
// lock for a few file operations; this much is spent only on a hung one.
constexpr DWORD kPrefsWaitMs = 5000;
// Tests shorten the wait through this environment variable (milliseconds);
// neither program's process sets it.
constexpr const char* kPrefsWaitVariable = "LODESTOW_PREFS_WAIT_MS";

// The time one load or save may still spend waiting.
class PrefsDeadline {
public:
    PrefsDeadline();
    // Milliseconds left; 0 once it has passed.
    DWORD Left() const;

private:
    DWORD start_;
    DWORD limit_;
};

// The mutex's name for the folder's "LS.prf": the same for every way of
// reaching the folder (case, trailing backslash, short names, "." and "..",
// another drive letter on the same folder, a "\\?\" prefix), as it is named
// from the folder's volume and file index. Where those cannot be read (no
// such folder), from its path: then only the first five ways meet.
std::string PrefsLockName(const char* folder);

class PrefsFileLock {
public:
    // Waits until the deadline for the folder's lock. A thread that holds it
    // already takes it again at once.
    PrefsFileLock(const char* folder, const PrefsDeadline& deadline);
    ~PrefsFileLock();
    PrefsFileLock(const PrefsFileLock&) = delete;
    PrefsFileLock& operator=(const PrefsFileLock&) = delete;

    // False when someone else kept it past the deadline. When no mutex can
    // be had at all (it belongs to a process this one may not open), the
    // lock counts as held and the file's own sharing rules are what is left.
    bool Held() const { return held_; }
    // Held through the mutex: no other load or save of the file is under way.
    bool Exclusive() const { return owned_; }

private:
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
    bool held_ = false;
};
