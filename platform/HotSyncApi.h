#pragma once
// The HotSync API library (hsapi.dll), imported by ordinal.
#include <cstdint>

#include "PlatformCall.h"

// HotSyncControl's command that restarts HotSync Manager (it reloads its
// conduits on the way).
constexpr int32_t kHotSyncRestart = 2;

extern "C" {

// Ordinal 109.
int32_t PALM_CALL HotSyncControl(int32_t command, int32_t option);

}
