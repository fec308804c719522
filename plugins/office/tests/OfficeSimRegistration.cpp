#include "OfficeSimRegistration.h"

#include <windows.h>
#include <shlwapi.h>

#include "TempFolder.h"
#include "officesim/OfficeSimApps.h"

namespace officetest {

namespace {

bool SetDefaultValue(const std::string& key, const std::string& value) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value includes its terminating null, hence the + 1.
    bool written = RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

}  // namespace

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

OfficeSimRegistration::OfficeSimRegistration(const std::string& scenarioFolder) {
    // Clears keys left by a run that ended before its destructor.
    Remove();
    // A quoted path must not end with a backslash: it would escape the quote.
    std::string folder = scenarioFolder;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    registered_ = true;
    for (const officesim::SimApp& app : officesim::kSimApps) {
        const std::string clsid = officesim::ClsidText(app.clsid);
        const std::string server =
            "\"" + ProgramFolder() + "officesim.exe\" " + app.name + " \"" + folder + "\"";
        // Ending with registered_ keeps an earlier failure: if the first application fails and the
        // second succeeds, the result stays false, yet the second is still written.
        registered_ = SetDefaultValue(std::string(app.progId) + "\\CLSID", clsid) &&
                      SetDefaultValue("CLSID\\" + clsid + "\\ProgID", app.progId) &&
                      SetDefaultValue("CLSID\\" + clsid + "\\LocalServer32", server) && registered_;
    }
}

OfficeSimRegistration::~OfficeSimRegistration() { Remove(); }

void OfficeSimRegistration::Remove() {
    for (const officesim::SimApp& app : officesim::kSimApps) {
        // SHDeleteKeyA also removes subkeys such as CLSID and LocalServer32.
        SHDeleteKeyA(HKEY_CLASSES_ROOT, app.progId);
        SHDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + officesim::ClsidText(app.clsid)).c_str());
    }
}

std::vector<std::string> ReadTrace(const std::string& scenarioFolder) {
    std::vector<std::string> lines;
    std::string text = testkit::ReadFileBytes(scenarioFolder + "trace.txt");
    std::size_t start = 0;
    // "a\r\nb\r\n" yields "a" and "b" with no empty last line; an unterminated last line is still
    // returned.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void AppendTrace(const std::string& scenarioFolder, const std::string& line) {
    // Append access puts each write at the end of the file, and sharing lets another process have
    // the trace open for writing too.
    HANDLE file = CreateFileA((scenarioFolder + "trace.txt").c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace officetest
