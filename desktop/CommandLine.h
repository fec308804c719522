#pragma once
// Lodestow's command line: "/u name" picks the handheld user, "/q" queues
// without opening a window, anything else is a file to queue.
#include <functional>
#include <string>
#include <vector>

struct CommandLine {
    int userIndex = -1;
    bool quiet = false;
    std::vector<std::string> files;
    // Set when "/u" named a user that does not exist; nothing is queued then.
    bool unknownUser = false;
    std::string unknownUserName;
};

// args are the arguments after the program name. userIndex is the user
// chosen before reading them (-1 for none); findUser gives a user's index
// or -1; expandPath gives the file path to queue.
CommandLine ParseCommandLine(const std::vector<std::string>& args, int userIndex,
                             const std::function<int(const std::string&)>& findUser,
                             const std::function<std::string(const std::string&)>& expandPath);
