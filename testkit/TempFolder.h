#pragma once
#include <string>
#include <vector>

namespace testkit {

// A fresh folder under the Windows temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path with a trailing backslash.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Empty when the file cannot be read; see FileExists to tell the two apart.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
void RemoveTree(const std::string& path);
// The names in a folder given with its trailing backslash, sorted: its
// files and, with withFolders, its subfolders too (never "." and "..").
std::vector<std::string> NamesIn(const std::string& folder, bool withFolders = false);
// The folder of the running test program, with its trailing backslash: the
// build puts the binaries under test beside it.
std::string ProgramFolder();

}  // namespace testkit
