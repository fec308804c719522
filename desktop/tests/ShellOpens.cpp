#include "ShellOpens.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "FileUtils.h"
#include "SimControl.h"

namespace {

// Classes live in the machine's part of the registry under Wine, which
// does not read per-user classes.
std::string ReadDefault(const std::string& key, bool& existed) {
    HKEY handle = nullptr;
    existed = RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS;
    if (!existed) {
        return {};
    }
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    RegQueryValueExA(handle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(handle);
    return value;
}

void WriteDefault(const std::string& key, const std::string& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(handle);
    }
}

constexpr const char* kPageClass = "LodestowTestPage";

}  // namespace

ShellOpens::ShellOpens() : log_(folder_ / "opened.txt") {
    std::string command = "\"" + palmsim::BinPath("shellrecorder.exe") + "\" \"" + log_ + "\" \"%1\"";
    Associate("http\\shell\\open\\command", command);
    Associate("Folder\\shell\\open\\command", command);
    Associate(".html", kPageClass);
    Associate(std::string(kPageClass) + "\\shell\\open\\command", command);
}

ShellOpens::~ShellOpens() {
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
        if (saved->existed) {
            WriteDefault(saved->key, saved->value);
        } else {
            SHDeleteKeyA(HKEY_CLASSES_ROOT, saved->key.c_str());
        }
    }
}

// Keeps what the key held, or the outermost part of its path that did not
// exist, so that the destructor leaves the classes as they were.
void ShellOpens::Associate(const std::string& key, const std::string& value) {
    SavedCommand saved{key, false, {}};
    for (size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
        std::string part = key.substr(0, end);
        bool existed = false;
        std::string partValue = ReadDefault(part, existed);
        if (!existed || end == std::string::npos) {
            saved = SavedCommand{part, existed, partValue};
            break;
        }
    }
    saved_.push_back(saved);
    WriteDefault(key, value);
}

std::vector<std::string> ShellOpens::Opened() const {
    std::vector<std::string> lines;
    std::istringstream text(testkit::ReadFileBytes(log_));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ShellOpens::WaitFor(size_t count, unsigned timeoutMs) const {
    DWORD start = GetTickCount();
    std::vector<std::string> lines = Opened();
    while (lines.size() < count && GetTickCount() - start < timeoutMs) {
        Sleep(50);
        lines = Opened();
    }
    return lines;
}

std::string ComparablePath(const std::string& path) {
    char longPath[MAX_PATH] = {};
    GetLongPath(path.c_str(), longPath);
    std::string text = longPath[0] ? longPath : path;
    while (text.size() > 3 && text.back() == '\\') {
        text.pop_back();
    }
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
