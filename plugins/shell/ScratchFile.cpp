/*
 * Tries the rename first, so the target is removed only after that attempt has failed.
 */
#include "plugins/shell/ScratchFile.h"

#include <cstdio>

namespace plugin_shell {

bool ReplaceWithCLibrary(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    std::remove(to.c_str());
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace plugin_shell
