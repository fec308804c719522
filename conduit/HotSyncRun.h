#pragma once
// One HotSync operation for one handheld user: everything OpenConduit does.
#include <cstdint>

namespace gannet {

constexpr const char* kConduitVersionText = "1.51";

// The install folder may end with a backslash or not. 0, registration's
// failure, the install's failure, or else the reset's result.
int32_t RunHotSync(int32_t syncType, const char* installFolder);

}  // namespace gannet
