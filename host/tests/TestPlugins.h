#pragma once
// The test plug-ins are built beside the test programs; each test copies
// the ones it needs into a scratch plug-in folder.
#include <optional>
#include <string>

namespace hosttest {

// The folder of the running test program, with a trailing backslash.
std::string ProgramFolder();
// Copies the built test plug-in (e.g. "test_text.dll") into the folder,
// under asName when given.
void CopyTestPlugin(const std::string& folder, const std::string& plugin, const std::string& asName = "");
// A file named like a plug-in that is not a program file at all.
void WriteBrokenPlugin(const std::string& folder, const std::string& name);
// The first "*.dll" name the file system lists for the folder.
std::string FirstListedDll(const std::string& folder);

// Sets or removes the registry value "InstallRoot" for one test and puts
// back what was there when the object goes.
class InstallRootValue {
public:
    InstallRootValue();
    ~InstallRootValue();
    InstallRootValue(const InstallRootValue&) = delete;
    InstallRootValue& operator=(const InstallRootValue&) = delete;
    // The bytes, with or without their terminating NUL.
    static void Write(const std::string& bytes, bool terminated = true);
    static void Remove();

private:
    std::optional<std::string> saved_;
};

}  // namespace hosttest
