#pragma once
// Restarting HotSync Manager through its main window and the Conduit
// Manager library, which names its program.
#include <windows.h>

// Shipped times; LODESTOW_RESTART_WAIT_DIVISOR divides them (tests only).
constexpr DWORD kQuitWaitMs = 10000;   // after the quit request
constexpr DWORD kStartWaitMs = 20000;  // after each start, and after a restart
constexpr const char* kRestartWaitDivisorVariable = "LODESTOW_RESTART_WAIT_DIVISOR";

// A HotSync Manager that never shows its window is started this many times,
// then given up.
constexpr int kMaxStarts = 3;
// How long a new HotSync Manager may take to become ready for input. The
// divisor shortens it in tests, but never below kLeastInputIdleTimeoutMs:
// a loaded machine may take seconds to start a program, and giving up too
// early would start a second HotSync Manager.
constexpr DWORD kInputIdleTimeoutMs = 60000;
constexpr DWORD kLeastInputIdleTimeoutMs = 10000;

// A top-level window of class "KittyHawk" exists.
bool IsHotSyncRunning();
// Opens the HotSync Manager program, when its path can be had.
void StartHotSync();
// Asks the running HotSync Manager to quit and starts it anew; false when
// it is not running, its path is unknown, it refused, or it did not start.
bool RestartHotSync();

// Waits the time (scaled for tests) while answering this thread's window
// messages, so the program's windows paint and broadcasts reach it.
void WaitAnsweringMessages(DWORD milliseconds);
