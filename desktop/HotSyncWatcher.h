#pragma once
// The worker thread that keeps the main window disabled while HotSync
// Manager's progress window is open, and reads the install list again when
// the HotSync operation is over.
#include <windows.h>

#include <functional>

class HotSyncWatcher {
public:
    // refresh runs on the watcher thread, with the window still disabled.
    // mayEnable, asked on that thread when the operation is over, says
    // whether the window may be enabled again: not while it runs a modal
    // dialog of its own, which needs it disabled until the dialog ends.
    HotSyncWatcher(HWND window, std::function<void()> refresh, std::function<bool()> mayEnable,
                   DWORD pollMs = 500);
    ~HotSyncWatcher();
    HotSyncWatcher(const HotSyncWatcher&) = delete;
    HotSyncWatcher& operator=(const HotSyncWatcher&) = delete;

    bool Start();
    // Signals the thread and waits for its end, dispatching the messages it
    // sends to the calling thread's windows meanwhile (it fills the list
    // owned by that thread). A thread held up by one of its own message
    // boxes has them closed once the first wait runs out.
    void Stop();

private:
    static DWORD WINAPI WatchHotSync(void* self);
    void Loop();

    HWND window_;
    std::function<void()> refresh_;
    std::function<bool()> mayEnable_;
    DWORD pollMs_;
    HANDLE stopEvent_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};
