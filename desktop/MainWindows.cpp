#include "MainWindows.h"

// The main window and the select-user dialog come with Lodestow's windows;
// until then start-up has only its quiet road.
void RunMainDialog(int) {}
void RunSelectUserDialog(bool, const std::vector<std::string>&) {}
