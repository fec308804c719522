/*
 * Starts a tool from the build's bin folder and, for RunTool, follows it to its end. RunTool gets
 * the process handle and id from Start, then takes turns between waiting a few milliseconds and
 * looking through the top-level windows for a visible one with that id. StartTool stops after the
 * start and hands the handle to its caller.
 */
#include "ToolRun.h"

#include <cstdio>

#include "SimControl.h"

namespace tooltest {
namespace {

struct WindowSearch {
    DWORD processId;
    bool found;
};

// EnumWindows calls this for one top-level window after another; FALSE ends the search at the
// first hit, and found keeps its false when there is none.
BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

HANDLE Start(const char* program, const std::string& arguments, const std::string& folder, DWORD* processId) {
    std::string command = "\"" + palmsim::BinPath(program) + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        // Said here, where the error is still known: the callers only see
        // that nothing ran.
        std::fprintf(stderr, "%s did not start: error %lu\n", program, static_cast<unsigned long>(GetLastError()));
        return nullptr;
    }
    CloseHandle(process.hThread);
    if (processId) *processId = process.dwProcessId;
    return process.hProcess;
}

}  // namespace

std::optional<ToolRun> RunTool(const char* program, const std::string& folder, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    DWORD processId = 0;
    HANDLE process = Start(program, "", folder, &processId);
    if (!process) return std::nullopt;
    ToolRun run;
    // Polled while it runs: a window shown only for a moment is caught as
    // often as the polling allows; one that waits for a person never ends.
    DWORD waited;
    // The 5 ms wait is also the pause between two looks. The unsigned difference stays right when
    // the tick count wraps round to 0.
    while ((waited = WaitForSingleObject(process, 5)) == WAIT_TIMEOUT && GetTickCount() - start < timeoutMs) {
        WindowSearch search{processId, false};
        EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
        run.showedWindow = run.showedWindow || search.found;
    }
    run.elapsedMs = GetTickCount() - start;
    // The last wait decides, not the clock: a tool that ends just at the time-out still counts as
    // ended.
    if (waited != WAIT_OBJECT_0) {
        std::fprintf(stderr, "%s did not end within %lu ms\n", program, static_cast<unsigned long>(timeoutMs));
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
        return std::nullopt;
    }
    GetExitCodeProcess(process, &run.exitCode);
    CloseHandle(process);
    return run;
}

HANDLE StartTool(const char* program, const std::string& arguments) {
    return Start(program, arguments, "", nullptr);
}

}  // namespace tooltest
