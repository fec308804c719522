#pragma once
// The HotSync log (hslog20.dll): the entries a user sees after a HotSync
// operation. The plain entry is imported by ordinal, the formatted one by name.
#include <cstdint>

#include "PlatformCall.h"

// Activities of a log entry.
constexpr int32_t kLogActivityText = -1;
constexpr int32_t kLogActivityConduitDone = 20;  // the closing entry of a conduit's run
constexpr int32_t kLogActivityError = 22;        // errors and warnings

extern "C" {

// Ordinal 52. options is 0.
int32_t PALM_CALL LogAddPlainEntry(const char* text, int32_t activity, int32_t options);
// printf-style; options is 0.
int32_t PALM_CALL LogAddFormattedEntry(int32_t activity, int32_t options, const char* format, ...);

}
