/*
 * Reads back what the simulation leaves in its folder, and starts and ends the simulation's
 * programs. The readers take the folder as an argument and keep nothing between calls, so one
 * process can look at several simulation folders. RunHotSync builds a command line and RunProgram
 * starts it and waits; the log, the trace and the handheld can then be read for what the run did.
 * EndHotSyncManagers works on windows instead and finds managers whichever process started them.
 */
#include "SimControl.h"

#include <windows.h>

#include <cstdlib>

#include "PalmDesktopNames.h"
#include <sstream>

namespace palmsim {
namespace {

// AppendLine ends lines with CR LF while getline stops at LF, so one trailing CR is dropped here.
// Empty lines in the middle are kept; the line break at the end of the text adds no extra entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

}  // namespace

// Splits at the first tab only, so later tabs stay in the text: "3<tab>Done" gives activity 3 and
// "Done". Lines without a tab are skipped. Line breaks that the log library wrote as the two
// characters \n are not turned back.
std::vector<LogEntry> ReadHotSyncLog(const std::string& simFolder) {
    std::vector<LogEntry> entries;
    for (const std::string& line : Lines(ReadTextFile(EndWithBackslash(simFolder) + kLogFileName))) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        entries.push_back({static_cast<int32_t>(std::strtol(line.substr(0, tab).c_str(), nullptr, 10)),
                           line.substr(tab + 1)});
    }
    return entries;
}

std::vector<std::string> ReadTrace(const std::string& simFolder) {
    return Lines(ReadTextFile(EndWithBackslash(simFolder) + kTraceFileName));
}

std::vector<HandheldDatabase> ReadHandheld(const std::string& simFolder) {
    return HandheldStore(HandheldFolder(simFolder)).LoadAll();
}

HandheldSettings ReadHandheldSettings(const std::string& simFolder) {
    return LoadSettings(EndWithBackslash(simFolder) + kSettingsFileName);
}

uint32_t FreeMemory(const std::string& simFolder) {
    uint64_t used = HandheldStore(HandheldFolder(simFolder)).UsedBytes();
    uint32_t total = ReadHandheldSettings(simFolder).totalRam;
    // Tested before subtracting, because an overfull handheld would otherwise wrap round to a huge
    // unsigned number.
    return used >= total ? 0 : static_cast<uint32_t>(total - used);
}

std::string DescribeHandheld(const std::string& simFolder, bool withData) {
    HandheldSettings s = ReadHandheldSettings(simFolder);
    std::ostringstream out;
    out << "handheld os=" << s.osMajor << "." << s.osMinor << " maxrecord=" << s.maxRecordSize
        << " ram=" << s.totalRam << " free=" << FreeMemory(simFolder) << " resets=" << s.resets << "\n";
    for (const HandheldDatabase& db : ReadHandheld(simFolder)) {
        out << "database \"" << db.name << "\" type=" << FourCCText(db.type) << " creator=" << FourCCText(db.creator)
            << " attributes=" << HexText(db.attributes) << " version=" << db.version
            << " created=" << db.creationDate << " modified=" << db.modificationDate
            << " modnum=" << db.modificationNumber << " appinfo=" << db.appInfo.size()
            << (db.IsResource() ? " resources=" : " records=") << db.entries.size() << "\n";
        if (withData && !db.appInfo.empty()) out << "  appinfo " << Hex(db.appInfo) << "\n";
        for (const HandheldEntry& e : db.entries) {
            // The resource bit of the database decides which fields of an entry mean something.
            // The category is cast to int because a uint8_t would be streamed as a character.
            if (db.IsResource())
                out << "  resource " << FourCCText(e.type) << " " << e.id;
            else
                out << "  record uid=" << HexText(e.uniqueId) << " attr=" << HexText(e.attributes)
                    << " category=" << int(e.category);
            out << " size=" << e.data.size();
            if (withData) out << " " << Hex(e.data);
            out << "\n";
        }
    }
    return out.str();
}

bool ScriptFault(const Fault& fault, const std::string& simFolder) {
    return AddFault(EndWithBackslash(simFolder) + kFaultsFileName, fault);
}

std::string BinPath(const char* fileName) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder(path, length);
    // Keeps the folder with its backslash: "C:\bin\tests.exe" and "a.exe" give "C:\bin\a.exe".
    return folder.substr(0, folder.find_last_of('\\') + 1) + fileName;
}

std::optional<uint32_t> RunProgram(const std::string& commandLine, uint32_t timeoutMs) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a non-const command line, so it gets a copy of its own.
    std::string command = commandLine;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    CloseHandle(process.hThread);
    std::optional<uint32_t> code;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process.hProcess, &exitCode)) code = exitCode;
    } else {
        // The code stays empty here, so a caller can tell a time-out from a program that itself
        // ended with 1.
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    return code;
}

std::optional<int32_t> RunHotSync(const std::string& userName, int32_t syncType, uint32_t timeoutMs) {
    std::string command = "\"" + BinPath("hotsyncsim.exe") + "\" sync \"" + userName + "\" " +
                          std::to_string(syncType);
    std::optional<uint32_t> code = RunProgram(command, timeoutMs);
    if (!code) return std::nullopt;
    // Exit codes are unsigned in Windows; the cast brings negative results back, so 0xFFFFFC18
    // becomes -1000, which is kRunBadArguments.
    return static_cast<int32_t>(*code);
}

int EndHotSyncManagers() {
    int asked = 0;
    struct Kind {
        HWND parent;
        const char* windowClass;
    };
    // A message-only window is found only when HWND_MESSAGE is given as the parent, so the two
    // kinds need separate searches.
    for (Kind kind : {Kind{nullptr, HOTSYNC_WINDOW_CLASS}, Kind{HWND_MESSAGE, kHiddenManagerClass}}) {
        while (HWND window = FindWindowExA(kind.parent, nullptr, kind.windowClass, nullptr)) {
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(window, HOTSYNC_MSG_QUIT, 1, kEndAlways, SMTO_ABORTIFHUNG, 5000, &answer);
            ++asked;
            // The manager closes its window on its own message loop.
            for (int i = 0; i < 100 && IsWindow(window); ++i) Sleep(50);
            // Gives up after about five seconds of waiting; going on would find the same window
            // again and never leave the loop.
            if (IsWindow(window)) return -1;
        }
    }
    return asked;
}

}  // namespace palmsim
