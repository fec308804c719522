// The simulated HotSync Manager.
//
//   hotsyncsim [answer]           runs as HotSync Manager: a main window of
//                                 class "KittyHawk" until asked to quit; the
//                                 quit request is answered with answer (1).
//                                 The fault "ShowManagerWindow" keeps the
//                                 window away, as a HotSync Manager that
//                                 never comes up; "ManagerReadyDelay" starts
//                                 its message loop late.
//   hotsyncsim sync USER [TYPE]   one HotSync operation for a user: the
//                                 registered install conduit's OpenConduit
//                                 with sync type TYPE (0), while a window
//                                 titled "HotSync Progress" exists
//   hotsyncsim configure [TYPE [SCOPE]]
//                                 the install conduit's ConfigureConduit with
//                                 a record holding sync type TYPE (0) and
//                                 preference scope SCOPE (2)
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConduitEntry.h"
#include "DesktopSetup.h"
#include "HandheldStore.h"
#include "PalmDesktopNames.h"
#include "SimControl.h"
#include "SimFolder.h"

namespace {

using namespace palmsim;

// Also called from window procedures and the conduit's thread, which no
// exception may leave.
void Trace(const std::string& text) noexcept {
    Guarded(0, [&] {
        AppendTrace("hotsyncsim", text);
        return 0;
    });
}

LRESULT g_quitAnswer = 1;

LRESULT CALLBACK ManagerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HOTSYNC_MSG_QUIT) {
        // lParam kEndAlways is the tests' own: it ends a manager that refuses
        // the real request, so no test has to kill one.
        LRESULT answer = lParam == kEndAlways ? 1 : g_quitAnswer;
        char text[96];
        std::snprintf(text, sizeof(text), "quit-request %lu %ld -> %ld", static_cast<unsigned long>(wParam),
                      static_cast<long>(lParam), static_cast<long>(answer));
        Trace(text);
        if (answer != 0) PostMessageA(window, WM_CLOSE, 0, 0);
        return answer;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunManager(LRESULT quitAnswer) {
    g_quitAnswer = quitAnswer;
    // Scripted not to come up, it answers the quit request through a
    // message-only window of another class: nobody finds HotSync Manager
    // running, yet the tests can end it like any other.
    bool hidden = TakeFault(SimFile(kFaultsFileName), "ShowManagerWindow").has_value();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ManagerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = hidden ? kHiddenManagerClass : HOTSYNC_WINDOW_CLASS;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA(windowClass.lpszClassName, "HotSync Manager", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                hidden ? HWND_MESSAGE : nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    Trace(hidden ? "started without a window (scripted)" : "started");
    // A manager slow to become ready for input: its window is there, but
    // its message loop starts late.
    if (std::optional<int32_t> delay = TakeFault(SimFile(kFaultsFileName), "ManagerReadyDelay")) {
        Trace("ready after " + std::to_string(*delay) + " ms (scripted)");
        Sleep(static_cast<DWORD>(*delay));
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    Trace("stopped");
    return 0;
}

int32_t PALM_CALL Progress(const char* text, int32_t percent) {
    return Guarded(0, [&] {
        Trace(std::string("progress ") + std::to_string(percent) + " " + (text ? text : ""));
        return 0;
    });
}

// The registered install conduit, which must have the named export.
int32_t LoadInstallConduit(const char* entry, HMODULE& module) {
    std::string path = ReadRegistryString(PALM_KEY_INSTALL_CONDUIT, PALM_VALUE_MODULE).value_or("");
    module = path.empty() ? nullptr : LoadLibraryA(path.c_str());
    if (!module) {
        Trace("cannot load \"" + path + "\"");
        std::fprintf(stderr, "hotsyncsim: cannot load the install conduit \"%s\"\n", path.c_str());
        return kRunNoConduit;
    }
    if (!GetProcAddress(module, entry)) {
        Trace(std::string("no ") + entry + " in \"" + path + "\"");
        FreeLibrary(module);
        return kRunNoEntry;
    }
    return 0;
}

// The conduit's settings dialog, as HotSync Manager's Custom dialog opens it.
int RunConfigure(int32_t syncType, int32_t scope) {
    HMODULE module = nullptr;
    int32_t loaded = LoadInstallConduit("ConfigureConduit", module);
    if (loaded != 0) return loaded;
    auto configure = reinterpret_cast<ConfigureConduitFn>(GetProcAddress(module, "ConfigureConduit"));
    ConduitPreferenceRecord preferences{};
    preferences.syncType = syncType;
    preferences.preferenceScope = scope;
    int32_t result = configure(&preferences);
    Trace("ConfigureConduit -> " + std::to_string(result) + " type=" + std::to_string(preferences.syncType) +
          " scope=" + std::to_string(preferences.preferenceScope));
    FreeLibrary(module);
    return result;
}

struct ConduitRun {
    HMODULE module = nullptr;
    HotSyncRunRecord record{};
    HWND progressWindow = nullptr;
    int32_t result = 0;
};

void CallConduit(ConduitRun& run);

// HotSync Manager calls its conduits on a thread of their own with COM
// initialised.
DWORD WINAPI ConduitThread(void* parameter) {
    ConduitRun& run = *static_cast<ConduitRun*>(parameter);
    Guarded(0, [&] {
        CallConduit(run);
        return 0;
    });
    PostMessageA(run.progressWindow, WM_CLOSE, 0, 0);
    return 0;
}

void CallConduit(ConduitRun& run) {
    HRESULT com = CoInitialize(nullptr);
    if (auto version = reinterpret_cast<GetConduitVersionFn>(GetProcAddress(run.module, "GetConduitVersion")))
        Trace("GetConduitVersion -> " + HexText(version()));
    if (auto name = reinterpret_cast<GetConduitNameFn>(GetProcAddress(run.module, "GetConduitName"))) {
        char buffer[256] = {};
        int32_t result = name(buffer, sizeof(buffer));
        Trace("GetConduitName -> " + std::to_string(result) + " \"" + buffer + "\"");
    }
    if (auto info = reinterpret_cast<GetConduitInfoFn>(GetProcAddress(run.module, "GetConduitInfo"))) {
        ConduitNameRequest request{1, 80};
        char name[80] = {};
        uint32_t size = sizeof(name);
        int32_t result = info(0, &request, name, &size);
        Trace("GetConduitInfo 0 -> " + std::to_string(result) + " \"" + std::string(name, strnlen(name, 80)) + "\"");
        for (int32_t kind : {1, 2}) {
            uint32_t value = 0;
            size = sizeof(value);
            result = info(kind, nullptr, &value, &size);
            Trace("GetConduitInfo " + std::to_string(kind) + " -> " + std::to_string(result) + " " + HexText(value));
        }
    }
    auto open = reinterpret_cast<OpenConduitFn>(GetProcAddress(run.module, "OpenConduit"));
    Trace("OpenConduit type=" + std::to_string(run.record.syncType) + " folder=\"" + run.record.installFolder + "\"");
    run.result = open(Progress, &run.record);
    Trace("OpenConduit -> " + std::to_string(run.result));
    if (SUCCEEDED(com)) CoUninitialize();
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunSync(const std::string& userName, int32_t syncType) {
    std::optional<SimUser> user = FindSimUser(userName);
    if (!user) {
        Trace("no user \"" + userName + "\"");
        std::fprintf(stderr, "hotsyncsim: no user \"%s\"\n", userName.c_str());
        return kRunBadArguments;
    }
    ConduitRun run;
    int32_t loaded = LoadInstallConduit("OpenConduit", run.module);
    if (loaded != 0) return loaded;
    std::string folder = InstallFolderOf(*user);
    folder.pop_back();  // HotSync Manager hands the folder without its trailing backslash
    run.record.syncType = syncType;
    lstrcpynA(run.record.installFolder, folder.c_str(), sizeof(run.record.installFolder));

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ProgressProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PalmSimHotSyncProgress";
    RegisterClassA(&windowClass);
    run.progressWindow = CreateWindowA(windowClass.lpszClassName, HOTSYNC_PROGRESS_TITLE,
                                       WS_OVERLAPPED | WS_CAPTION, 0, 0, 300, 120, nullptr, nullptr,
                                       windowClass.hInstance, nullptr);
    ShowWindow(run.progressWindow, SW_SHOWNOACTIVATE);
    Trace("sync user=\"" + user->name + "\" id=" + std::to_string(user->id));

    HANDLE thread = CreateThread(nullptr, 0, ConduitThread, &run, 0, nullptr);
    if (!thread) {
        DestroyWindow(run.progressWindow);
        return kRunNoConduit;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    FreeLibrary(run.module);

    // The user's queued files are taken care of.
    char value[32];
    std::snprintf(value, sizeof(value), PALM_VALUE_INSTALL_FORMAT, static_cast<long>(user->id));
    WriteRegistryDword(PALM_KEY_HOTSYNC, value, 0);
    std::printf("OpenConduit returned %ld\n", static_cast<long>(run.result));
    return run.result;
}

}  // namespace

int main(int argc, char** argv) {
    auto number = [&](int index, int32_t otherwise) {
        return argc > index ? static_cast<int32_t>(std::strtol(argv[index], nullptr, 0)) : otherwise;
    };
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "sync") return RunSync(argv[2], number(3, 0));
    if (argc >= 2 && argc <= 4 && std::string(argv[1]) == "configure") return RunConfigure(number(2, 0), number(3, 2));
    if (argc == 1 || argc == 2) return RunManager(argc == 2 ? std::strtol(argv[1], nullptr, 0) : 1);
    Trace("bad arguments");
    std::fprintf(stderr, "usage: hotsyncsim [QUIT-ANSWER] | hotsyncsim sync USER [TYPE] | hotsyncsim configure [TYPE [SCOPE]]\n");
    return kRunBadArguments;
}
