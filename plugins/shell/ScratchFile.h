#pragma once
// Every converter plug-in writes its database beside the final name under
// one scratch name and moves it into place only when the conversion
// succeeded: the conduit installs only ".PDB", ".PRC" and ".PQA" files, so a
// half-written scratch file is never taken for a database, and an older
// database of the same name survives a failed or cancelled conversion.
#include <string>

namespace plugin_shell {

constexpr const char* kScratchSuffix = ".tmp";

inline std::string ScratchPathFor(const std::string& finalPath) { return finalPath + kScratchSuffix; }

// Moves `from` onto `to` through the C library. Windows' rename refuses an
// existing target, so there the older file is removed first and lost when
// the rename then fails; the Win32 builds replace in one step instead
// (ReplaceInOneStep.h).
bool ReplaceWithCLibrary(const std::string& from, const std::string& to);

}  // namespace plugin_shell
