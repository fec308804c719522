// "DW.prf" as the conduit reads it: text-mode line ends, the 259-character
// path line, the flag byte right after it.
#include <gtest/gtest.h>

#include <string>

#include "BackupPrefsFormat.h"

namespace {

// Passes the string's size rather than relying on a terminator, so the NUL and Ctrl-Z cases reach
// the decoder whole.
gannet::BackupPrefs Decode(const std::string& file) {
    return gannet::DecodeBackupPrefs(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

TEST(BackupPrefsFormat, Decode) {
    // With "Z" the line reaches 259 characters and reading stops there. The Z is then cut as if it
    // were the line end, so the name is the 255 a's after "C:\" and the next character, a line
    // feed or "Q", becomes the flag.
    const std::string long258 = "C:\\" + std::string(255, 'a');  // 258 characters
    struct Case {
        const char* name;
        std::string file;
        std::string backupName;
        int flags;
    } cases[] = {
        {"empty file", "", "", 0},
        {"CR LF line, verbose flag, a name line", "C:\\Data\\Archive\\\r\n\x10" "Ann\r\n", "Archive\\", 0x10},
        {"LF line", "C:\\Data\\Archive\n\x01", "Archive", 0x01},
        {"cut short after the path line", "C:\\Data\\Archive\\\r\n", "Archive\\", 0},
        {"no line end: its last character is cut all the same", "C:\\Data\\Archive", "Archiv", 0},
        {"a lone CR stays part of the line", "C:\\a\rb\n\x10", "a\rb", 0x10},
        {"CR LF as the flag reads as LF", "C:\\Data\\X\n\r\n", "X", '\n'},
        {"Ctrl-Z ends the file", std::string("C:\\Data\\X\n\x1a", 11), "X", 0},
        {"Ctrl-Z inside the path line", "C:\\Da\x1ata\\X\n\x10", "D", 0},
        {"NUL ends the path as text; the flag follows the line", std::string("C:\\a\\b\0c\n\x10", 10), "a\\", 0x10},
        {"259 characters fill the line buffer; the line end is the flag", long258 + "Z\n", long258.substr(3), '\n'},
        {"a longer line: the 260th character is the flag", long258 + "ZQ\n", long258.substr(3), 'Q'},
    };
    for (const Case& c : cases) {
        const gannet::BackupPrefs prefs = Decode(c.file);
        EXPECT_EQ(prefs.backupName, c.backupName) << c.name;
        EXPECT_EQ(prefs.flags, c.flags) << c.name;
    }
}

// One trailing backslash is dropped before the checks, so "Archive\" and "Archive" give the same
// folder and "NewUser\" is still matched, whatever its case. Names that are empty, lead elsewhere,
// hold characters such as CR, | or <, or name a device such as "con" fall back to "Backup\".
TEST(BackupPrefsFormat, BackupFolderName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Archive\\", "Archive\\"}, {"Archive", "Archive\\"}, {"", "Backup\\"},       {"NewUser\\", "Backup\\"},
        {"..\\", "Backup\\"},       {"a/b", "Backup\\"},      {"C:", "Backup\\"},     {"con", "Backup\\"},
        {"a\rb", "Backup\\"},       {"Old|New\\", "Backup\\"}, {"<Archive>", "Backup\\"},
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(gannet::BackupFolderName(name), folder) << name;
}

}  // namespace
