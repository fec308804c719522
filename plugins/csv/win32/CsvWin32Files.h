#pragma once
// The converter files of the Win32 plug-ins: a finished database replaces an
// older one of the same name in one step, so a failed replacement keeps the
// older file.
#include <windows.h>

#include "CsvStdioFiles.h"

namespace csvcore {

inline bool MoveIntoPlace(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

class Win32Files : public StdioFiles {
public:
    bool PutInPlace(const std::string& stagingPath, const std::string& finalPath) override {
        return MoveIntoPlace(stagingPath, finalPath);
    }
};

}  // namespace csvcore
