#pragma once
// What tests and scripts do with the simulation besides setting it up: run
// its programs, and read back the HotSync log, the trace and the handheld.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HandheldStore.h"
#include "SimFolder.h"

namespace palmsim {

// Exit codes of "hotsyncsim sync" and "hotsyncsim configure" when no conduit
// ran; otherwise the exit code is the result of OpenConduit or ConfigureConduit.
constexpr int32_t kRunBadArguments = -1000;
constexpr int32_t kRunNoConduit = -1001;      // the "Module" could not be loaded
constexpr int32_t kRunNoEntry = -1002;        // it lacks the entry point to call

// lParam of HotSync Manager's quit request that the simulated one always
// obeys (the real request has 0): tests end every manager they started.
constexpr intptr_t kEndAlways = 1;
// The message-only window class of a simulated HotSync Manager scripted
// never to show its main window.
constexpr const char* kHiddenManagerClass = "PalmSimHiddenHotSync";
// Ends every simulated HotSync Manager that is running, shown or hidden,
// with its quit request; how many were asked, -1 when one did not end.
int EndHotSyncManagers();

struct LogEntry {
    int32_t activity = 0;
    std::string text;
};
std::vector<LogEntry> ReadHotSyncLog(const std::string& simFolder = SimFolder());
std::vector<std::string> ReadTrace(const std::string& simFolder = SimFolder());

std::vector<HandheldDatabase> ReadHandheld(const std::string& simFolder = SimFolder());
HandheldSettings ReadHandheldSettings(const std::string& simFolder = SimFolder());
// The handheld's memory as SyncReadSingleCardInfo gives it when nothing is open.
uint32_t FreeMemory(const std::string& simFolder = SimFolder());
// Text listing of the handheld: settings, memory, every database with its
// entries (and their bytes in hex when withData is set).
std::string DescribeHandheld(const std::string& simFolder, bool withData);

bool ScriptFault(const Fault& fault, const std::string& simFolder = SimFolder());

// A program of LS_BIN_DIR, found beside the running program.
std::string BinPath(const char* fileName);
// Runs a command line and waits for its end; its exit code, or nothing when
// it did not start or did not end within the time-out (it is then ended).
std::optional<uint32_t> RunProgram(const std::string& commandLine, uint32_t timeoutMs = 120000);
// One HotSync operation for a user through hotsyncsim.exe; the exit code.
std::optional<int32_t> RunHotSync(const std::string& userName, int32_t syncType = 0,
                                  uint32_t timeoutMs = 120000);

}  // namespace palmsim
