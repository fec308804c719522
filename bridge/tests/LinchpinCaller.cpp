// A program outside the system using the conversion library: it loads
// linchpin.dll from its own folder and converts one file.
//   LinchpinCaller [--reset-folder] [--exit-loaded] SOURCE DESTINATION FILE
// --reset-folder first hands SetPluginDirectory a null folder; with
// --exit-loaded the process ends with the library still loaded. The result
// and the message go to "result.txt" beside the program, on two lines.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

using ConvertFn = int(__cdecl*)(const char*, const char*, const char*, char*, int, void*);
using SetPluginDirectoryFn = BOOL(__cdecl*)(const char*);

namespace {

template <typename Function>
Function ExportByOrdinal(HMODULE library, WORD ordinal) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

std::string ResultPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::strcpy(std::strrchr(path, '\\') + 1, "result.txt");
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool resetFolder = false, exitLoaded = false;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
        resetFolder |= std::strcmp(argv[first], "--reset-folder") == 0;
        exitLoaded |= std::strcmp(argv[first], "--exit-loaded") == 0;
    }
    if (argc - first != 3) {
        std::fprintf(stderr, "usage: LinchpinCaller [--reset-folder] [--exit-loaded] SOURCE DESTINATION FILE\n");
        return 2;
    }
    HMODULE library = LoadLibraryA("linchpin.dll");
    if (!library) return 3;
    if (resetFolder) ExportByOrdinal<SetPluginDirectoryFn>(library, 3)(nullptr);
    char message[256] = {};
    const int result = ExportByOrdinal<ConvertFn>(library, 1)(argv[first], argv[first + 1], argv[first + 2], message, 0,
                                                              nullptr);
    FILE* out = std::fopen(ResultPath().c_str(), "wb");
    if (!out) return 4;
    std::fprintf(out, "%d\n%s\n", result, message);
    std::fclose(out);
    if (exitLoaded) ExitProcess(0);
    FreeLibrary(library);
    return 0;
}
