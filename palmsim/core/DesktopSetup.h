#pragma once
// Sets up a simulated Palm Desktop in the current Wine prefix: Palm Desktop's
// registry settings, the root folder and the users' folders, and a fresh
// handheld in the simulation folder.
#include <optional>
#include <string>
#include <vector>

#include "HandheldStore.h"
#include "SimFolder.h"

namespace palmsim {

struct DesktopSetup {
    std::string simFolder;   // holds the handheld, its settings, trace and log
    std::string rootFolder;  // Palm Desktop's root folder
    std::vector<SimUser> users;
    std::string installDirectory = "Install";      // "InstallConduit1" "Directory"
    std::string installConduit = "inscn20.dll";    // "InstallConduit1" "Module"
    std::string installTool = "InstApp.exe";       // "Application2" "Module"
    std::optional<std::string> backupConduit;      // "BackupConduit"; absent when unset
    HandheldSettings handheld;
};

// Replaces whatever an earlier set-up left: the simulation's key and Palm
// Desktop's keys are written anew and the handheld is emptied. Folders end
// up with a trailing backslash. False, with a reason, when something could
// not be written.
bool SetUpDesktop(const DesktopSetup& setup, std::string& error);

// The install folder of a user, with a trailing backslash.
std::string InstallFolderOf(const SimUser& user);
std::optional<SimUser> FindSimUser(const std::string& name);

// Writes a registry string with its terminating NUL, as Palm Desktop does.
bool WriteRegistryString(const char* keyPath, const char* name, const std::string& value);
std::optional<std::string> ReadRegistryString(const char* keyPath, const char* name);
std::optional<uint32_t> ReadRegistryDword(const char* keyPath, const char* name);
bool WriteRegistryDword(const char* keyPath, const char* name, uint32_t value);

}  // namespace palmsim
