#pragma once
// The Win32 plug-ins put a finished database in place in one step, so a
// failed replacement keeps the older file.
#include <windows.h>

#include <string>

namespace plugin_shell {

inline bool ReplaceInOneStep(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace plugin_shell
