#pragma once
// The windows that start-up runs modally when it is not quiet.
#include <string>
#include <vector>

// The main window, on the given user or (with -1) on one it picks itself.
void RunMainDialog(int userIndex);
// The select-user dialog: queues the files for the user chosen there and,
// unless quiet, opens the main window for that user.
void RunSelectUserDialog(bool quiet, const std::vector<std::string>& files);
