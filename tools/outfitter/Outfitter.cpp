// outfitter puts "Lodestow.lnk" into the user's SendTo folder, starting
// "Lodestow.exe" in the folder that is current when it runs (an installer
// runs it in the program folder). It shows nothing; an installer reads the
// exit code: 0 when the shortcut was saved, 1 when not.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kSendToValue[] = "SendTo";
constexpr char kShortcutName[] = "Lodestow.lnk";
constexpr char kProgramName[] = "Lodestow.exe";

// Paths live in 260-byte buffers here and in every program that reads the
// shortcut, so a longer one is refused rather than cut.
constexpr size_t kLongestPath = MAX_PATH - 1;

std::optional<std::string> ReadSendToFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char folder[MAX_PATH];
    DWORD size = sizeof folder;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, kSendToValue, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // A value stored without its NUL ends where its data ends; one that
    // fills the whole buffer without a NUL may go on beyond it.
    size_t length = strnlen(folder, size);
    if (length == sizeof folder) {
        return std::nullopt;
    }
    return std::string(folder, length);
}

std::optional<std::string> CurrentFolder() {
    char folder[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) {
        return std::nullopt;
    }
    return std::string(folder, length);
}

std::optional<std::string> PathIn(const std::string& folder, const char* name) {
    std::string path = folder + "\\" + name;
    if (path.size() > kLongestPath) {
        return std::nullopt;
    }
    return path;
}

bool SaveShortcut(IShellLinkA* link, const std::string& target, const std::string& workingFolder,
                  const std::string& shortcut) {
    if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetWorkingDirectory(workingFolder.c_str()))) {
        return false;
    }
    wchar_t wideShortcut[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, shortcut.c_str(), -1, wideShortcut, MAX_PATH) == 0) {
        return false;
    }
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        return false;
    }
    // Replaces an older shortcut of the same name.
    bool saved = SUCCEEDED(file->Save(wideShortcut, TRUE));
    file->Release();
    return saved;
}

bool CreateSendToShortcut() {
    std::optional<std::string> sendTo = ReadSendToFolder();
    std::optional<std::string> current = CurrentFolder();
    if (!sendTo || !current) {
        return false;
    }
    std::optional<std::string> shortcut = PathIn(*sendTo, kShortcutName);
    // Whether the program is there is not asked: an installer may copy it later.
    std::optional<std::string> target = PathIn(*current, kProgramName);
    if (!shortcut || !target) {
        return false;
    }
    if (CoInitialize(nullptr) != S_OK) {
        return false;
    }
    bool saved = false;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        saved = SaveShortcut(link, *target, *current, *shortcut);
        link->Release();
    }
    CoUninitialize();
    return saved;
}

class COutfitterApp {
public:
    // The whole run; the program's exit code.
    int InitInstance() { return CreateSendToShortcut() ? 0 : 1; }
};

COutfitterApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return theApp.InitInstance();
}
