/*
 * Repeats a Sync Manager call while the connection is lost, tells fatal results from the rest and
 * picks the close call by handheld OS version.
 */
#include "SyncServices.h"

#include <windows.h>

#include <cstdlib>

#include "SyncManager.h"

namespace gannet {

namespace {

DWORD RetryWaitMs() {
    char text[16];
    DWORD length = GetEnvironmentVariableA(kRetryWaitVariable, text, sizeof text);
    // A return of 16 or more means the text did not fit the buffer; like an unset variable it
    // gives the full wait.
    if (length == 0 || length >= sizeof text) return kSyncRetryWaitMs;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value <= kSyncRetryWaitMs ? static_cast<DWORD>(value) : kSyncRetryWaitMs;
}

}  // namespace

int32_t RetryOnLostConnection(const std::function<int32_t()>& call) {
    int32_t result = kSyncOk;
    for (int attempt = 0; attempt < kSyncTries; ++attempt) {
        result = call();
        if (result != kSyncErrLostConnection) break;
        Sleep(RetryWaitMs());
    }
    return result;
}

// -1 has every bit set, so the mask alone would count it as fatal.
bool IsFatalResult(int32_t result) { return result != -1 && (result & kSyncFatalBit) != 0; }

void CloseInstalledDatabase(uint8_t handle) {
    if ((SyncGetHHOSVersion(nullptr) & 0xFFFF) < 3)
        SyncCloseDatabase(handle);
    else
        SyncCloseDBEx(handle, kSyncOpenMode);
}

}  // namespace gannet
