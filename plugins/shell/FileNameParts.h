#pragma once
// Splits a path the way the Windows C runtime's path splitter does, so the
// plug-ins name their output files exactly as the host expects them.
#include <string>
#include <string_view>

namespace plugin_shell {

struct FileNameParts {
    std::string drive;      // "C:" or empty
    std::string folder;     // up to and including the last \ or /
    std::string baseName;   // between the folder and the last dot
    std::string extension;  // from the last dot of the name, or empty
};

FileNameParts SplitFileName(std::string_view path);

}  // namespace plugin_shell
