#pragma once
// The converter files of the Win32 plug-ins: a finished database replaces an
// older one of the same name in one step, so a failed replacement keeps the
// older file.
#include <windows.h>

#include "CsvStdioFiles.h"

namespace csvcore {

class Win32Files : public StdioFiles {
public:
    bool PutInPlace(const std::string& stagingPath, const std::string& finalPath) override {
        return MoveFileExA(stagingPath.c_str(), finalPath.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    }
};

}  // namespace csvcore
