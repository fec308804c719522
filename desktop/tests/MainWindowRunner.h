#pragma once
// The real main window, run modally on a thread of its own as start-up
// runs it, so that the test's thread can drive it.
#include <windows.h>

#include <thread>

class MainWindowRunner {
public:
    MainWindowRunner() = default;
    // Ends a window still open with Cancel.
    ~MainWindowRunner();
    MainWindowRunner(const MainWindowRunner&) = delete;
    MainWindowRunner& operator=(const MainWindowRunner&) = delete;

    // Opens the window on the user (-1: the window picks one); the window,
    // or null when it did not appear.
    HWND Open(int userIndex);
    // Ends the window with the button's command and waits for its thread.
    void Close(int button);
    bool IsOpen() const { return thread_.joinable(); }
    HWND Window() const { return window_; }

private:
    std::thread thread_;
    HWND window_ = nullptr;
};
