/*
 * Runs ParseCommandLine over a table of argument lists, without a user table or a file system.
 * FindUser and Expand stand in for the two lookups the parser is given as callbacks, so each row
 * can state exactly which user index and which file names must come out. Rows cover order, letter
 * case, repeated switches and a user who is not found.
 */
#include "CommandLine.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Users "Ada" (0) and "Bob" (1); names match without regard to case.
int FindUser(const std::string& name) {
    if (lstrcmpiA(name.c_str(), "Ada") == 0) return 0;
    if (lstrcmpiA(name.c_str(), "Bob") == 0) return 1;
    // -1 tells the parser that the name is unknown, and also serves as the start index when no
    // user is chosen.
    return -1;
}

// The brackets show in the result that each file went through this callback exactly once.
std::string Expand(const std::string& path) {
    return "<" + path + ">";
}

TEST(CommandLine, SwitchesAndFilesInAnyOrder) {
    using Files = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The user in force before any switch is read; it stays when no "/u" names another, as in
        // the row with 0 and two files.
        int startUser;
        int user;
        bool quiet;
        Files files;
        bool unknown;
        std::string unknownName;
    } cases[] = {
        {"nothing", {}, -1, -1, false, {}, false, ""},
        {"files keep their order", {"b.txt", "a.prc"}, 0, 0, false, {"<b.txt>", "<a.prc>"}, false, ""},
        {"user and quiet", {"/u", "bob", "/q", "x.pdb"}, -1, 1, true, {"<x.pdb>"}, false, ""},
        {"capital switches", {"/Q", "/U", "ADA"}, 1, 0, true, {}, false, ""},
        {"later user wins", {"/u", "Ada", "f", "/u", "Bob"}, -1, 1, false, {"<f>"}, false, ""},
        {"unknown user drops earlier files", {"a.txt", "/u", "Eve", "b.txt"}, 0, 0, false, {}, true, "Eve"},
        {"user switch with nothing after it", {"a.txt", "/u"}, 0, 0, false, {}, true, ""},
        {"a switch is not taken as a user name's file", {"/u", "Ada", "/q"}, -1, 0, true, {}, false, ""},
        {"other switches are files", {"/x"}, -1, -1, false, {"</x>"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line = ParseCommandLine(c.args, c.startUser, FindUser, Expand);
        EXPECT_EQ(c.unknown, line.unknownUser);
        EXPECT_EQ(c.unknownName, line.unknownUserName);
        EXPECT_EQ(c.files, line.files);
        // After an unknown user only the name and the emptied file list are checked; the user and
        // quiet columns of those rows are not compared.
        if (!c.unknown) {
            EXPECT_EQ(c.user, line.userIndex);
            EXPECT_EQ(c.quiet, line.quiet);
        }
    }
}

}  // namespace
