#pragma once
// The extension test behind every plug-in's CanConvert.
#include <string>
#include <vector>

namespace plugin_shell {

// True when `extension` equals one of `accepted` as a whole string, ignoring
// the case of the ASCII letters only (the host passes names in the ANSI code
// page, where a locale-aware comparison could fold other bytes).
bool ExtensionMatches(const char* extension, const std::vector<std::string>& accepted);

}  // namespace plugin_shell
