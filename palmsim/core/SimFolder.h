#pragma once
// Where the simulation keeps its state, and the users of the simulated Palm
// Desktop. The simulation folder comes from the environment variable
// PALMSIM_DIR, else from the value "Folder" of HKEY_CURRENT_USER
// "Software\PalmSim" that the set-up writes; a process that sets the
// variable gets a handheld of its own without touching the registry.
#include <cstdint>
#include <string>
#include <vector>

namespace palmsim {

constexpr const char* kSimKey = "Software\\PalmSim";
constexpr const char* kSimUsersKey = "Software\\PalmSim\\Users";
constexpr const char* kSimFolderVariable = "PALMSIM_DIR";

// Files in the simulation folder.
constexpr const char* kHandheldFolderName = "handheld\\";
constexpr const char* kSettingsFileName = "handheld.txt";
constexpr const char* kFaultsFileName = "faults.txt";
constexpr const char* kTraceFileName = "trace.txt";
constexpr const char* kLogFileName = "hotsync.log";

// With a trailing backslash; empty when none is set.
std::string SimFolder();
// A file of the simulation folder; empty when there is no folder.
std::string SimFile(const char* name);
std::string HandheldFolder(const std::string& simFolder);
// The path with a backslash at its end (an empty path stays empty).
std::string EndWithBackslash(std::string path);

// One line "<source> <text>" at the end of the trace file. Lines from
// several processes may interleave but are never cut.
void AppendTrace(const std::string& source, const std::string& text);
// Appends one line to a file with a single write.
bool AppendLine(const std::string& path, const std::string& line);

struct SimUser {
    std::string name;
    uint32_t id = 0;
    std::string folder;  // below the root folder
};

std::string ReadSimRoot();
std::vector<SimUser> ReadSimUsers();

std::string HexText(uint32_t value);

// Runs the body of an exported function: no exception leaves the library, a
// failure inside (memory, say) gives the failure result instead.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace palmsim
