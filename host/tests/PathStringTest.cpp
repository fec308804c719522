/*
 * Checks the path functions of PathString.h on plain strings, without touching the disk. Tables of
 * rows drive the in-place edits, the long-name expansion and the test for plain names, and the
 * row's name or text is printed when one fails. ExpandLongPath gets its answers from FakeDisk,
 * which serves stored names from a map and records the paths it was asked for, so the tests can
 * check both the result and the lookups made on the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "PathString.h"

namespace {

using Edit = char* (*)(char*);

struct EditCase {
    const char* name;
    Edit edit;
    const char* input;
    const char* expected;
};

// Gives FindLastComponent the shape the table needs. EditsInPlace also compares against this
// address to pick out the rows whose result points into the buffer rather than at its start.
char* LastComponent(char* path) { return FindLastComponent(path); }

const EditCase kEditCases[] = {
    {"ensure on empty", EnsureTrailingBackslash, "", "\\"},
    {"ensure adds", EnsureTrailingBackslash, "C:\\a", "C:\\a\\"},
    {"ensure keeps", EnsureTrailingBackslash, "C:\\a\\", "C:\\a\\"},
    {"ensure ignores slash", EnsureTrailingBackslash, "C:/a/", "C:/a/\\"},
    {"remove on empty", RemoveTrailingBackslash, "", ""},
    {"remove one", RemoveTrailingBackslash, "C:\\a\\\\", "C:\\a\\"},
    {"remove none", RemoveTrailingBackslash, "C:\\a", "C:\\a"},
    {"remove ignores slash", RemoveTrailingBackslash, "C:/a/", "C:/a/"},
    {"last of folder", LastComponent, "C:\\a\\b\\", "b\\"},
    {"last of file", LastComponent, "C:\\a\\file.txt", "file.txt"},
    {"last of bare name", LastComponent, "name", "name"},
    {"last of name with backslash", LastComponent, "name\\", "name\\"},
    {"last of root", LastComponent, "\\", "\\"},
    {"last of empty", LastComponent, "", ""},
    {"last ignores slash", LastComponent, "C:\\a/b", "a/b"},
    {"parent of file", TruncateToParent, "C:\\a\\b", "C:\\a\\"},
    {"parent of folder", TruncateToParent, "C:\\a\\b\\", "C:\\a\\"},
    {"parent of bare name", TruncateToParent, "name", "name"},
    {"parent of root", TruncateToParent, "C:\\", "C:\\"},
    {"parent of share", TruncateToParent, "\\\\server\\share", "\\\\server\\"},
    {"parent of empty", TruncateToParent, "", ""},
};

TEST(PathStringTest, EditsInPlace) {
    for (const EditCase& c : kEditCases) {
        // Exactly sized, so the sanitizers see any read before or past it.
        std::vector<char> buffer(std::strlen(c.input) + 2);
        // The buffer has two bytes more than the text: one for the terminator and one for the
        // backslash that EnsureTrailingBackslash may add.
        std::strcpy(buffer.data(), c.input);
        const char* result = c.edit(buffer.data());
        EXPECT_STREQ(c.expected, result) << c.name;
        // The other edits return the buffer they were given, so that calls can be nested.
        if (c.edit != LastComponent) {
            EXPECT_EQ(buffer.data(), result) << c.name;
        }
    }
}

// Unlike the edits above, this test for a separator accepts the slash as well.
TEST(PathStringTest, SeparatorsAreBothSlashes) {
    EXPECT_TRUE(IsPathSeparator('\\'));
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_FALSE(IsPathSeparator(':'));
    EXPECT_FALSE(IsPathSeparator('a'));
}

TEST(PathStringTest, JoinRefusesWhatDoesNotFit) {
    char out[8];
    // Three and four characters with the terminator fill the eight bytes exactly. Four and four
    // would need nine, so that call fails and leaves an empty string rather than a cut one.
    // JoinPath adds no separator of its own.
    EXPECT_TRUE(JoinPath(out, sizeof out, "abc", "defg"));
    EXPECT_STREQ("abcdefg", out);
    EXPECT_FALSE(JoinPath(out, sizeof out, "abcd", "efgh"));
    EXPECT_STREQ("", out);
    // The first part alone is already too long, even with nothing to append.
    EXPECT_FALSE(JoinPath(out, sizeof out, "abcdefgh", ""));
}

// A file system of stored names, looked up without regard to case.
class FakeDisk {
public:
    explicit FakeDisk(std::map<std::string, std::string> entries) : entries_(std::move(entries)) {}
    // The returned function refers to this object, so the disk must outlive it. It leaves the
    // output string alone when the path is not found.
    StoredNameLookup Lookup() {
        return [this](const std::string& path, std::string& stored) {
            // Recorded before the search, so that failed lookups are seen by the tests too.
            looked_.push_back(path);
            auto found = entries_.find(Lower(path));
            if (found == entries_.end()) return false;
            stored = found->second;
            return true;
        };
    }
    const std::vector<std::string>& Looked() const { return looked_; }

private:
    // Only the path asked for is lowered, not the keys, so the map must be filled with lower-case
    // keys.
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }
    std::map<std::string, std::string> entries_;
    std::vector<std::string> looked_;
};

FakeDisk SampleDisk() {
    // Deeper keys hold the long names of their parents, because each lookup is made with the part
    // already expanded: LODEST~1 is asked for under Program Files, not under PROGRA~1. The entries
    // for the drive root and the bare server are traps. Looking either up would put "not a name"
    // or SERVER into the result.
    return FakeDisk({
        {"c:\\progra~1", "Program Files"},
        {"c:\\program files\\lodest~1", "Lodestow Data"},
        {"c:\\program files\\lodestow data\\file.txt", "File.TXT"},
        {"c:/progra~1", "Program Files"},
        {"c:/program files/lodest~1", "Lodestow Data"},
        {"\\\\server", "SERVER"},
        {"\\\\server\\share", "Share"},
        {"\\\\server\\share\\dir", "Dir"},
        {"c:\\", "not a name"},
    });
}

struct ExpandCase {
    const char* name;
    const char* input;
    const char* expected;
    // The longest result allowed, without the terminator; 259 is what fits a MAX_PATH buffer.
    size_t maxLength;
};

// An empty component, as between doubled separators, ends the expansion just as a missing one
// does. The last rows turn on the limit: C:\Program Files\lodest~1 has 25 characters and is
// refused at 24, so the input comes back. The full result has 30, so a limit of 29 keeps the first
// expansion only, and 30 takes both.
const ExpandCase kExpandCases[] = {
    {"every component", "C:\\PROGRA~1\\LODEST~1\\file.txt", "C:\\Program Files\\Lodestow Data\\File.TXT", 259},
    {"slashes stay", "C:/progra~1/lodest~1", "C:/Program Files/Lodestow Data", 259},
    {"trailing separator kept", "C:\\progra~1\\", "C:\\Program Files\\", 259},
    {"missing first folder", "C:\\missing\\PROGRA~1", "C:\\missing\\PROGRA~1", 259},
    {"rest after a missing one", "C:\\progra~1\\gone\\LODEST~1", "C:\\Program Files\\gone\\LODEST~1", 259},
    {"doubled separator", "C:\\progra~1\\\\lodest~1", "C:\\Program Files\\\\lodest~1", 259},
    {"relative", "PROGRA~1\\LODEST~1", "PROGRA~1\\LODEST~1", 259},
    {"drive-relative", "C:PROGRA~1", "C:PROGRA~1", 259},
    {"drive alone", "C:", "C:", 259},
    {"root", "C:\\", "C:\\", 259},
    {"empty", "", "", 259},
    {"unc server kept", "\\\\server\\share\\dir\\x", "\\\\server\\Share\\Dir\\x", 259},
    {"unc server alone", "\\\\server", "\\\\server", 259},
    {"expansion too long", "C:\\progra~1\\lodest~1", "C:\\progra~1\\lodest~1", 24},
    {"expansion fits part", "C:\\progra~1\\lodest~1", "C:\\Program Files\\lodest~1", 29},
    {"expansion fits exactly", "C:\\progra~1\\lodest~1", "C:\\Program Files\\Lodestow Data", 30},
};

TEST(PathStringTest, ExpandLongPath) {
    for (const ExpandCase& c : kExpandCases) {
        FakeDisk disk = SampleDisk();
        EXPECT_EQ(c.expected, ExpandLongPath(c.input, disk.Lookup(), c.maxLength)) << c.name;
    }
}

TEST(PathStringTest, ExpandLooksUpOnlyAfterTheRootAndWhileFound) {
    FakeDisk unc = SampleDisk();
    ExpandLongPath("\\\\server\\share", unc.Lookup());
    // The server is part of the root, so the share is the first name asked for.
    EXPECT_EQ(std::vector<std::string>{"\\\\server\\share"}, unc.Looked());

    FakeDisk relative = SampleDisk();
    ExpandLongPath("progra~1\\x", relative.Lookup());
    EXPECT_TRUE(relative.Looked().empty());

    FakeDisk missing = SampleDisk();
    ExpandLongPath("C:\\missing\\PROGRA~1\\x", missing.Lookup());
    // One failed lookup ends the asking; the two components behind it are never tried.
    EXPECT_EQ(std::vector<std::string>{"C:\\missing"}, missing.Looked());
}

TEST(PathStringTest, PalmFilesAreKnownByExtensionInAnyCase) {
    for (const char* extension : {".prc", ".PDB", ".Pqa"}) {
        EXPECT_TRUE(IsInstallableExtension(extension)) << extension;
    }
    // The dot is part of the extension and the match is exact, so a missing dot, a trailing space
    // or an extra letter is refused.
    for (const char* extension : {".pdbx", ".prc ", "", ".txt", "prc"}) {
        EXPECT_FALSE(IsInstallableExtension(extension)) << extension;
    }
}

TEST(PlainNameTest, OnlyOneNameThatStaysInItsFolderIsPlain) {
    const struct {
        // A std::string rather than a C string, so that one row can carry a null character inside
        // the name.
        std::string name;
        bool plain;
        bool device;
    } cases[] = {
        {"Backup", true, false},
        {"Archive 2001.old", true, false},
        {"...x", true, false},
        {"CONSOLE", true, false},
        {"COM10", true, false},
        {"COM0", true, false},
        {"LPT", true, false},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {". .", false, false},
        {"a\\b", false, false},
        {"a/b", false, false},
        {"D:x", false, false},
        {"tab\there", false, false},
        {"a*b", false, false},
        {"what?", false, false},
        {"\"quoted\"", false, false},
        {"<Backup>", false, false},
        {"in>out", false, false},
        {"pipe|d", false, false},
        {std::string("nul\0", 4), false, false},
        {"con", false, true},
        {"PRN.txt", false, true},
        {"Aux ", false, true},
        {"nul.tar.gz", false, true},
        {"com1", false, true},
        {"LPT9.x", false, true},
        {"conin$", false, true},
        {"CONOUT$.htm", false, true},
        {"conout", true, false},
    };
    for (const auto& c : cases) {
        // The two answers are checked apart because a name can be neither: a\b is not plain, yet
        // it is no device.
        EXPECT_EQ(c.plain, IsPlainName(c.name)) << c.name;
        EXPECT_EQ(c.device, IsDeviceName(c.name)) << c.name;
    }
}

}  // namespace
