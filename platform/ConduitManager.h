#pragma once
// The Conduit Manager library (condmgr.dll), imported by ordinal.
#include <cstdint>

#include "PlatformCall.h"

extern "C" {

// Ordinal 90: the full path of the HotSync Manager program. *size holds the
// buffer's size; the result is 0 when the path was given.
int32_t PALM_CALL ConduitManagerGetHotSyncPath(char* buffer, int* size);

}
