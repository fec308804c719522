#pragma once
// The conduit's rules for talking to Sync Manager.
#include <cstdint>
#include <functional>

namespace gannet {

// Calls that may lose the connection are tried up to this often, waiting
// between tries for the handheld to come back.
constexpr int kSyncTries = 7;
constexpr uint32_t kSyncRetryWaitMs = 1000;
// Tests shorten the wait through this environment variable (milliseconds);
// HotSync Manager's process never sets it.
constexpr const char* kRetryWaitVariable = "LODESTOW_SYNC_RETRY_WAIT_MS";

// Calls `call` until it gives anything but a lost connection, at most
// kSyncTries times, waiting after each lost connection; its last result.
int32_t RetryOnLostConnection(const std::function<int32_t()>& call);

// A result that leaves the link unusable: nothing more can be installed.
// -1, the installer's own failure, is not one.
bool IsFatalResult(int32_t result);

// Closes a database opened or created by the installer: the extended close
// from handheld OS 3 on. Made once; its result is not used.
void CloseInstalledDatabase(uint8_t handle);

}  // namespace gannet
