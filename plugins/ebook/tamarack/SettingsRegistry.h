#pragma once
// The settings under HKEY_CURRENT_USER\Software\Leafton\tamarack.
#include "ConversionSettings.h"

namespace tamarack {

// Defaults first; a key or value that cannot be read keeps them.
void LoadSettings(ConversionSettings& settings);
// Failures are not reported: the settings simply stay as they were.
void SaveSettings(const ConversionSettings& settings);

}  // namespace tamarack
