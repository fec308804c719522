/*
 * Looks from a worker thread, once per poll interval, for a window titled "HotSync Progress", and
 * disables the given window while one is there. The first look that no longer finds it runs the
 * refresh callback and then, if allowed, enables the window. The stop event doubles as the poll
 * delay, so Stop ends an idle loop at once. Start and Stop belong to the owning thread, which has
 * to keep answering sent messages while it waits for the worker.
 */
#include "HotSyncWatcher.h"

namespace {

constexpr DWORD kStopWaitMs = 5000;

// Waits for the handle while answering messages sent from other threads.
bool WaitDispatchingSent(HANDLE handle, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
        }
        // Wakes for the handle or for a sent message, and waits only for what is left of the
        // timeout, so a stream of messages cannot prolong it.
        DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, timeoutMs - elapsed, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0) {
            return true;
        }
        if (result != WAIT_OBJECT_0 + 1) {
            return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
        }
        MSG message;
        // The peek delivers waiting sent messages as a side effect; posted ones stay queued for
        // the normal message loop.
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

HotSyncWatcher::HotSyncWatcher(HWND window, std::function<void()> refresh, std::function<bool()> mayEnable,
                               DWORD pollMs)
    : window_(window), refresh_(std::move(refresh)), mayEnable_(std::move(mayEnable)), pollMs_(pollMs) {}

HotSyncWatcher::~HotSyncWatcher() {
    Stop();
}

bool HotSyncWatcher::Start() {
    if (thread_) {
        return true;
    }
    stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stopEvent_) {
        return false;
    }
    thread_ = CreateThread(nullptr, 0, &HotSyncWatcher::WatchHotSync, this, 0, &threadId_);
    if (!thread_) {
        CloseHandle(stopEvent_);
        stopEvent_ = nullptr;
        return false;
    }
    return true;
}

void HotSyncWatcher::Stop() {
    if (!thread_) {
        return;
    }
    SetEvent(stopEvent_);
    if (!WaitDispatchingSent(thread_, kStopWaitMs)) {
        EnumThreadWindows(threadId_, &CloseThreadWindow, 0);
        WaitDispatchingSent(thread_, INFINITE);
    }
    // Closed only now that the thread has ended, because its loop waits on the stop event.
    CloseHandle(thread_);
    CloseHandle(stopEvent_);
    thread_ = nullptr;
    stopEvent_ = nullptr;
}

DWORD WINAPI HotSyncWatcher::WatchHotSync(void* self) {
    try {
        static_cast<HotSyncWatcher*>(self)->Loop();
    } catch (...) {
        // Nothing may unwind out of a thread procedure; the watch just ends.
    }
    return 0;
}

void HotSyncWatcher::Loop() {
    bool seen = false;
    while (WaitForSingleObject(stopEvent_, pollMs_) == WAIT_TIMEOUT) {
        if (FindWindowA(nullptr, "HotSync Progress")) {
            seen = true;
            // Repeated at each look, since other code may have enabled the window in the meantime.
            EnableWindow(window_, FALSE);
            continue;
        }
        if (seen) {
            refresh_();
            if (!mayEnable_ || mayEnable_()) {
                EnableWindow(window_, TRUE);
            }
            // Cleared even when enabling was refused: whoever holds the window disabled then
            // enables it.
            seen = false;
        }
    }
}
