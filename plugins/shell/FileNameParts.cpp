/*
 * Peels the drive and then the folder off the front, and cuts what is left at its last dot.
 */
#include "plugins/shell/FileNameParts.h"

namespace plugin_shell {

FileNameParts SplitFileName(std::string_view path) {
    FileNameParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        parts.folder = path.substr(0, slash + 1);
        path.remove_prefix(slash + 1);
    }
    // The folder is already gone, so the dot in "C:\dir.x\name" starts no extension.
    std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) {
        parts.extension = path.substr(dot);
        path = path.substr(0, dot);
    }
    parts.baseName = path;
    return parts;
}

}  // namespace plugin_shell
