#pragma once
// Records what the program asks the shell to open. While an object lives,
// web addresses, HTML pages and folders are opened by a recorder of the
// tests' own instead of a browser or file manager; the shell's own
// associations come back when it goes.
#include <string>
#include <vector>

#include "TempFolder.h"

class ShellOpens {
public:
    ShellOpens();
    ~ShellOpens();
    ShellOpens(const ShellOpens&) = delete;
    ShellOpens& operator=(const ShellOpens&) = delete;

    // The targets opened so far, waiting until there are at least count;
    // fewer on time-out.
    std::vector<std::string> WaitFor(size_t count, unsigned timeoutMs = 10000) const;
    // Everything opened so far, without waiting.
    std::vector<std::string> Opened() const;

private:
    struct SavedCommand {
        std::string key;
        bool existed;
        std::string value;
    };
    void Associate(const std::string& key, const std::string& value);

    testkit::TempFolder folder_;
    std::string log_;
    std::vector<SavedCommand> saved_;
};

// A folder or file path as the shell hands it on: no trailing backslash,
// lower case, long names.
std::string ComparablePath(const std::string& path);
