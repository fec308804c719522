#pragma once
// Runs one of the tools as an installer would: from a folder of its
// choosing, waiting for its end, and watching that it shows no window.
#include <windows.h>

#include <optional>
#include <string>

#include "ScopedEnvironment.h"

namespace tooltest {

struct ToolRun {
    DWORD exitCode = 0;
    DWORD elapsedMs = 0;      // from the start to the end of the process
    bool showedWindow = false;  // a visible top-level window of its own
};

// The program of the build's bin folder, started with that current folder
// (empty: the test's own). Nothing when it did not start or did not end
// within the time-out (it is then ended).
std::optional<ToolRun> RunTool(const char* program, const std::string& folder = "", DWORD timeoutMs = 60000);

// A started program; the caller closes the handle.
HANDLE StartTool(const char* program, const std::string& arguments = "");

using testkit::ScopedEnvironment;

}  // namespace tooltest
