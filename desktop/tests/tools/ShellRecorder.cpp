// Stands in for the browser and the file manager in the window tests: the
// shell runs it for whatever it is asked to open, and it appends the target
// it was given as one line to a log file.
//   shellrecorder.exe <log file> <target>
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    // A folder ending in a backslash comes as "C:\folder\", whose last
    // backslash the runtime's argument split takes as escaping the quote.
    std::string target = argv[2];
    if (!target.empty() && target.back() == '"') {
        target.back() = '\\';
    }
    // Tests read the log while programs write to it; a short retry covers
    // the moment the file is open elsewhere.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (FILE* log = std::fopen(argv[1], "ab")) {
            std::fprintf(log, "%s\n", target.c_str());
            std::fclose(log);
            return 0;
        }
        Sleep(20);
    }
    return 1;
}
