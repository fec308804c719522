// The simulation's command-line tool; see palmsim/README.md.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DesktopSetup.h"
#include "SimControl.h"
#include "SimFolder.h"

namespace {

using namespace palmsim;

// Hands the command line to one of four commands, chosen by the first argument. The exit code is 0
// on success, 1 when the work failed and 2 for a wrong command line. The setup command takes its
// folders as arguments, while list and fault look up the simulation folder already set up and fail
// without one. The lstna command keeps running until its window is closed.
const char kUsage[] =
    "usage:\n"
    "  palmsim setup SIMFOLDER ROOTFOLDER [--user NAME ID FOLDER]... [--install-dir NAME]\n"
    "          [--conduit MODULE] [--install-tool MODULE] [--backup-conduit MODULE]\n"
    "          [--ram BYTES] [--os MAJOR.MINOR] [--max-record BYTES] [--clock SECONDS]\n"
    "  palmsim list [--data]\n"
    "  palmsim fault CALL RESULT TIMES [AFTER]\n"
    "  palmsim lstna\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Accepts text only if all of it is a number that fits 32 bits, and leaves value alone otherwise.
// Base 0 means "0x10" is 16 and "010" is 8. "12a" and empty text are refused, and "-1" wraps to a
// huge number that fails the range check.
bool Number(const char* text, uint32_t& value) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 0);
    if (!*text || *end || v > 0xFFFFFFFFull) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// Collects all options first and calls SetUpDesktop last, so a wrong command line changes nothing
// on disk or in the registry.
int Setup(int argc, char** argv) {
    if (argc < 4) return Usage();
    DesktopSetup setup;
    setup.simFolder = argv[2];
    setup.rootFolder = argv[3];
    for (int i = 4; i < argc; ++i) {
        std::string option = argv[i];
        // Moves i along with each argument taken, so the loop's own increment lands on the next
        // option. At the end it gives null and leaves i where it is.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = next();
        if (!value) return Usage();
        uint32_t n = 0;
        if (option == "--user") {
            // The name is already in value; with "--user Bob 7 Bob7" these two calls take 7 and
            // Bob7.
            const char* id = next();
            const char* folder = next();
            if (!id || !folder || !Number(id, n)) return Usage();
            setup.users.push_back({value, n, folder});
        } else if (option == "--install-dir") {
            setup.installDirectory = value;
        } else if (option == "--conduit") {
            setup.installConduit = value;
        } else if (option == "--install-tool") {
            setup.installTool = value;
        } else if (option == "--backup-conduit") {
            setup.backupConduit = value;
        } else if (option == "--os") {
            uint32_t major = 0, minor = 0;
            std::string text = value;
            size_t dot = text.find('.');
            // "3.5" gives 3 and 5. Without a dot substr takes the whole text, so "3" gives 3 and
            // minor stays 0; "3." is refused for its empty minor part.
            if (!Number(text.substr(0, dot).c_str(), major) ||
                (dot != std::string::npos && !Number(text.substr(dot + 1).c_str(), minor)))
                return Usage();
            setup.handheld.osMajor = static_cast<uint16_t>(major);
            setup.handheld.osMinor = static_cast<uint16_t>(minor);
        } else if (Number(value, n) && option == "--ram") {
            // The condition itself filled n. A value that is not a number fails all three numeric
            // branches and ends in the usage text.
            setup.handheld.totalRam = n;
        } else if (Number(value, n) && option == "--max-record") {
            setup.handheld.maxRecordSize = n;
        } else if (Number(value, n) && option == "--clock") {
            setup.handheld.clock = n;
        } else {
            return Usage();
        }
    }
    std::string error;
    if (!SetUpDesktop(setup, error)) {
        std::fprintf(stderr, "palmsim setup: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int List(int argc, char** argv) {
    // A third argument other than --data is an error, not ignored.
    bool withData = argc == 3 && std::strcmp(argv[2], "--data") == 0;
    if (argc > 3 || (argc == 3 && !withData)) return Usage();
    std::string sim = SimFolder();
    if (sim.empty()) {
        std::fputs("palmsim list: no simulation folder is set up\n", stderr);
        return 1;
    }
    std::fputs(DescribeHandheld(sim, withData).c_str(), stdout);
    return 0;
}

int ScriptFaultCommand(int argc, char** argv) {
    if (argc < 5 || argc > 6) return Usage();
    Fault fault;
    fault.call = argv[2];
    char* end = nullptr;
    long long result = std::strtoll(argv[3], &end, 0);
    // Without AFTER, the default in Fault stands.
    if (*end || !Number(argv[4], fault.times) || (argc == 6 && !Number(argv[5], fault.after))) return Usage();
    // Keeps the low 32 bits, so a result may be written either way: 0xFFFFFFFF and -1 both store
    // -1.
    fault.result = static_cast<int32_t>(static_cast<uint32_t>(result));
    std::string sim = SimFolder();
    if (sim.empty() || !ScriptFault(fault, sim)) {
        std::fputs("palmsim fault: cannot write the fault script\n", stderr);
        return 1;
    }
    return 0;
}

// A window of another program that expects commands from the uninstaller:
// it records every command and closes on Cancel.
LRESULT CALLBACK LstnaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        char text[64];
        std::snprintf(text, sizeof(text), "WM_COMMAND %lu %ld", static_cast<unsigned long>(wParam),
                      static_cast<long>(lParam));
        // No exception may leave a window procedure, and writing the trace could throw one.
        Guarded(0, [&] {
            AppendTrace("lstna", text);
            return 0;
        });
        // The low word holds the command id. The trace line is written before the window goes, so
        // it is there once the process has ended. DestroyWindow sends WM_DESTROY, which posts the
        // quit message that ends the loop in Lstna.
        if (LOWORD(wParam) == IDCANCEL) DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Lstna() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = LstnaProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PalmSimLstna";
    RegisterClassA(&windowClass);
    // Other programs find this window by its title, so the title must stay exactly "LSTNA".
    HWND window = CreateWindowA(windowClass.lpszClassName, "LSTNA", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    AppendTrace("lstna", "started");
    MSG message;
    // GetMessageA gives 0 for the quit message and -1 on an error; the comparison ends the loop
    // for both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "setup") return Setup(argc, argv);
    if (command == "list") return List(argc, argv);
    if (command == "fault") return ScriptFaultCommand(argc, argv);
    // The other commands check their own argument counts; this one takes none, so extra arguments
    // lead to the usage text.
    if (command == "lstna" && argc == 2) return Lstna();
    return Usage();
}
