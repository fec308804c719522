/*
 * Walks the arguments once from left to right and collects the user, the quiet flag and the files.
 * User lookup and path expansion are passed in as functions, so the parsing itself depends on
 * neither the user list nor the disk.
 */
#include "CommandLine.h"

#include <windows.h>

CommandLine ParseCommandLine(const std::vector<std::string>& args, int userIndex,
                             const std::function<int(const std::string&)>& findUser,
                             const std::function<std::string(const std::string&)>& expandPath) {
    CommandLine line;
    line.userIndex = userIndex;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (lstrcmpiA(arg.c_str(), "/u") == 0) {
            // A "/u" without a name after it is refused like an unknown user.
            std::string name = i + 1 < args.size() ? args[i + 1] : std::string();
            int found = i + 1 < args.size() ? findUser(name) : -1;
            if (found == -1) {
                line.unknownUser = true;
                line.unknownUserName = name;
                // Drops files collected before the bad "/u" too.
                line.files.clear();
                return line;
            }
            line.userIndex = found;
            // Skips the name so it is not queued as a file. A later "/u" replaces this user.
            ++i;
        } else if (lstrcmpiA(arg.c_str(), "/q") == 0) {
            line.quiet = true;
        } else {
            line.files.push_back(expandPath(arg));
        }
    }
    return line;
}
