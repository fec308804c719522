#pragma once
// The Palm Desktop common library (pdcmn21.dll): one initialisation call that
// a conduit library makes when it starts.
#include <cstdint>

#include "PlatformCall.h"

extern "C" {

int32_t PALM_CALL InitPdcmn5DLL(void);

}
