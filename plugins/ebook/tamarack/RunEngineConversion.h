#pragma once
// One conversion from the plug-in's settings through the engine, with the
// outcome's text in the host's message buffer.
#include <string>

#include "host/PluginApi.h"

namespace tamarack {

// 0 when the conversion succeeded, else 1.
int RunEngineConversion(const std::string& sourcePath, const std::string& destinationPath,
                        const std::string& baseName, char* message, ProgressCallback progress);

// The string table entry for an engine result.
unsigned MessageIdForResult(int result);

}  // namespace tamarack
