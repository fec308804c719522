#include "App.h"

#include <cstdlib>

namespace {
CLSApp theApp;
}

// The run-time library has already split the command line, with double
// quotes grouping blanks, into __argv.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        std::vector<std::string> args;
        for (int i = 1; i < __argc; ++i) {
            args.emplace_back(__argv[i]);
        }
        if (!theApp.InitInstance(args)) {
            return 0;
        }
        return theApp.Run();
    } catch (...) {
        return 1;
    }
}
