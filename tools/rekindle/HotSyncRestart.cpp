/*
 * Finds HotSync Manager by its window class, asks it to quit with a message and launches it again
 * from the path the Conduit Manager library gives. The running check and the restart share one
 * window lookup, so a manager without a window counts as not running. The timed waits share one
 * divisor, read from the environment each time, and the message-answering wait keeps this thread's
 * windows alive meanwhile.
 */
#include "HotSyncRestart.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "ConduitManager.h"
#include "PalmDesktopNames.h"

namespace {

DWORD WaitDivisor() {
    char text[16];
    DWORD length = GetEnvironmentVariableA(kRestartWaitDivisorVariable, text, sizeof text);
    // Unset or too long for the buffer both mean undivided waits.
    if (length == 0 || length >= sizeof text) return 1;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    // Trailing text or zero gives 1, so callers can divide by the result.
    return *end == '\0' && value >= 1 ? static_cast<DWORD>(value) : 1;
}

HWND FindHotSyncWindow() {
    return FindWindowA(HOTSYNC_WINDOW_CLASS, nullptr);
}

}  // namespace

bool IsHotSyncRunning() {
    return FindHotSyncWindow() != nullptr;
}

void StartHotSync() {
    char path[MAX_PATH] = {};
    int size = sizeof path;
    if (ConduitManagerGetHotSyncPath(path, &size) != 0) return;
    path[sizeof path - 1] = '\0';
    ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNA);
}

bool RestartHotSync() {
    HWND window = FindHotSyncWindow();
    if (!window) return false;
    // The path is fetched before the quit request, so a failure here leaves the running manager
    // untouched.
    char path[1024] = {};
    int size = sizeof path;
    if (ConduitManagerGetHotSyncPath(path, &size) != 0) return false;
    path[sizeof path - 1] = '\0';

    LRESULT answer = SendMessageA(window, HOTSYNC_MSG_QUIT, 1, 0);
    WaitAnsweringMessages(kQuitWaitMs);
    if (answer == 0) return false;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWDEFAULT;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(path, nullptr, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    // Bounded: a HotSync Manager that never reads its messages must not
    // keep rekindle (and its wait window) up for ever.
    WaitForInputIdle(process.hProcess, std::max(kInputIdleTimeoutMs / WaitDivisor(), kLeastInputIdleTimeoutMs));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void WaitAnsweringMessages(DWORD milliseconds) {
    const DWORD wait = milliseconds / WaitDivisor();
    const DWORD start = GetTickCount();
    // Unsigned subtraction survives a tick count wrap, and the loop condition keeps wait - elapsed
    // above zero.
    for (DWORD elapsed = 0; elapsed < wait; elapsed = GetTickCount() - start) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait - elapsed, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Nothing here ends the program early: the waits are what give
            // HotSync Manager its time.
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}
