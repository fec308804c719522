/*
 * Finds windows by title among this process and its descendants, reads their texts and presses
 * their buttons. Every search lists the processes and top-level windows afresh, and the waiting
 * functions repeat it every 20 ms. A WindowAnswerer does the same on its own thread until it is
 * destroyed. That thread shares the lists of answered windows and their texts with the test's
 * thread, under a mutex.
 */
#include "WindowDriver.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace testkit {
namespace {

// Applied to both sides of a comparison, so "&Yes" and "YES" both become "yes". Class names go
// through it too, for the case alone.
std::string Normalised(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    for (char& c : caption) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return caption;
}

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// This process and every process it started, directly or not: tests run in
// parallel, and one test must never answer another test's windows.
std::set<DWORD> ProcessFamily() {
    std::set<DWORD> family{GetCurrentProcessId()};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return family;
    std::vector<std::pair<DWORD, DWORD>> parentOf;
    PROCESSENTRY32 entry{};
    // Process32First fails unless the size is filled in.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        parentOf.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    CloseHandle(snapshot);
    // The snapshot may list a child before its parent, so passes repeat until one adds nothing.
    // With 10 in the family and the pairs (30, 20), (20, 10), the first pass adds 20, the second
    // 30, and the third ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto [child, parent] : parentOf)
            if (family.count(parent) && family.insert(child).second) grew = true;
    }
    return family;
}

struct TitleSearch {
    const std::string* title;
    std::set<DWORD> family;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectByTitle(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TitleSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The text comes last because reading it sends a message that may wait; windows of unrelated
    // processes are never asked.
    if (search->family.count(owner) && IsWindowVisible(window) && WindowText(window) == *search->title)
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> WindowsTitled(const std::string& title) {
    TitleSearch search{&title, ProcessFamily(), {}};
    EnumWindows(CollectByTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
    return TRUE;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

}  // namespace

std::string WindowText(HWND window) {
    // Stays empty when the window hangs or does not answer in time.
    char text[1024] = "";
    // WM_GETTEXT answers across processes, unlike GetWindowText for controls.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    return text;
}

std::string StaticTexts(HWND window) {
    std::string joined;
    // The enumeration also reaches children of children, so texts in nested windows are included.
    for (HWND child : Children(window)) {
        if (Normalised(ClassOf(child)) != "static") continue;
        std::string text = WindowText(child);
        if (text.empty()) continue;
        if (!joined.empty()) joined += '\n';
        joined += text;
    }
    return joined;
}

bool PressButton(HWND dialog, const std::string& caption) {
    const std::string wanted = Normalised(caption);
    for (HWND child : Children(dialog)) {
        if (Normalised(ClassOf(child)) != "button" || Normalised(WindowText(child)) != wanted) continue;
        int id = GetDlgCtrlID(child);
        // Posted, not sent: the handler may close the dialog or open another, and the caller must
        // not wait for that. True therefore means that the press was queued, not that it was
        // handled.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(child));
        return true;
    }
    return false;
}

HWND WaitForWindow(const std::string& title, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    // Searches at least once, even with a time-out of 0.
    do {
        auto found = WindowsTitled(title);
        if (!found.empty()) return found.front();
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

bool WaitForWindowGone(const std::string& title, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    do {
        if (WindowsTitled(title).empty()) return true;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return false;
}

WindowAnswerer::WindowAnswerer(std::string title, std::string button)
    : WindowAnswerer(std::move(title), std::move(button), 0) {}

// The thread starts during initialisation and uses the other members at once, so thread_ must
// remain the last one declared.
WindowAnswerer::WindowAnswerer(std::string title, std::string button, DWORD processId)
    : title_(std::move(title)), button_(std::move(button)), processId_(processId), thread_([this] { Run(); }) {}

WindowAnswerer::~WindowAnswerer() {
    stop_ = true;
    // Waits for the current pass to finish, so that Run never touches destroyed members.
    thread_.join();
}

void WindowAnswerer::Run() {
    while (!stop_) {
        for (HWND window : WindowsTitled(title_)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (processId_ != 0 && owner != processId_) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // An answered window can stay visible until it handles the posted press; without
                // this check the next pass would press again.
                if (std::find(answered_.begin(), answered_.end(), window) != answered_.end()) continue;
            }
            // Read before the press, after which the window may be gone.
            std::string text = StaticTexts(window);
            // A window without the button is not recorded, so later passes try it again.
            if (!PressButton(window, button_)) continue;
            // Both lists grow under one lock, so once Count reports a window, its text is there as
            // well.
            std::lock_guard<std::mutex> lock(mutex_);
            answered_.push_back(window);
            texts_.push_back(text);
        }
        Sleep(20);
    }
}

bool WindowAnswerer::WaitFor(size_t count, DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    while (Count() < count) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

size_t WindowAnswerer::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_.size();
}

std::vector<std::string> WindowAnswerer::Texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

}  // namespace testkit
