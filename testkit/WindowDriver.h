#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

// Answers every visible top-level window with the given title, shown by this
// process or by a process it started, by pressing the button with the given caption (ampersands and
// case ignored, so "Yes" presses "&Yes"), for as long as the object lives.
// Records the static texts of each window it answered: for a message box,
// its message.
class WindowAnswerer {
public:
    WindowAnswerer(std::string title, std::string button);
    // The same, for the windows of one process only: tests that run in
    // parallel and expect boxes of the same title do not answer each
    // other's. ThisProcess() is the usual argument.
    WindowAnswerer(std::string title, std::string button, DWORD processId);
    static DWORD ThisProcess() { return GetCurrentProcessId(); }
    ~WindowAnswerer();
    WindowAnswerer(const WindowAnswerer&) = delete;
    WindowAnswerer& operator=(const WindowAnswerer&) = delete;

    // Waits until at least count windows were answered; false on time-out.
    bool WaitFor(size_t count, DWORD timeoutMs = 10000) const;
    size_t Count() const;
    std::vector<std::string> Texts() const;

private:
    void Run();

    std::string title_;
    std::string button_;
    DWORD processId_ = 0;  // 0: any process
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<HWND> answered_;
    std::vector<std::string> texts_;
    std::thread thread_;
};

// The finders below also look only at this process and the processes it started.
// The first visible top-level window with this title, waiting up to the time-out.
HWND WaitForWindow(const std::string& title, DWORD timeoutMs = 10000);
// True when no window with this title is left within the time-out.
bool WaitForWindowGone(const std::string& title, DWORD timeoutMs = 10000);
// Presses a button of a dialog by caption; false when there is none.
bool PressButton(HWND dialog, const std::string& caption);
// The static texts of a window, joined with newlines.
std::string StaticTexts(HWND window);
std::string WindowText(HWND window);

}  // namespace testkit
