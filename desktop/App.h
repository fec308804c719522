#pragma once
// The program does its whole run inside InitInstance and then ends; it
// never enters a message loop of its own (each modal window runs one).
#include <windows.h>

#include <string>
#include <vector>

class CLSApp {
public:
    CLSApp() = default;
    ~CLSApp();
    CLSApp(const CLSApp&) = delete;
    CLSApp& operator=(const CLSApp&) = delete;

    // Always false: the program ends when it returns.
    bool InitInstance(const std::vector<std::string>& args);
    int Run() { return 0; }

private:
    void CleanUp();

    HANDLE mutex_ = nullptr;
};
