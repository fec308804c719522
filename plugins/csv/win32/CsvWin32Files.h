#pragma once
// The converter files of the Win32 plug-ins: a finished database replaces an
// older one of the same name in one step, so a failed replacement keeps the
// older file.
#include "CsvStdioFiles.h"
#include "plugins/shell/ReplaceInOneStep.h"

namespace csvcore {

class Win32Files : public StdioFiles {
public:
    bool PutInPlace(const std::string& stagingPath, const std::string& finalPath) override {
        return plugin_shell::ReplaceInOneStep(stagingPath, finalPath);
    }
};

}  // namespace csvcore
