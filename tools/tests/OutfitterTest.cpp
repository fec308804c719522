// outfitter with the user's SendTo folder pointed at a scratch folder: the
// shortcut it saves, read back through the shell's link object, and what it
// refuses.
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <fstream>
#include <optional>

#include "TempFolder.h"
#include "ToolRun.h"

namespace {

using tooltest::RunTool;
using testkit::FileExists;

constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A registry value as raw bytes with its type, including whatever NUL it has, so that it can be
// put back exactly and a test can also store one without a NUL.
struct StoredValue {
    DWORD type = 0;
    std::string bytes;
};

// Empty when the key cannot be opened or the value cannot be read.
std::optional<StoredValue> ReadSendTo() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    char data[2048];
    DWORD size = sizeof data;
    StoredValue value;
    LONG result = RegQueryValueExA(key, "SendTo", nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    // The size comes from the registry, so a stored NUL stays part of the bytes.
    value.bytes.assign(data, size);
    return value;
}

// An empty optional deletes the value, which lets the same call restore a state where there was
// none. The bytes are written as they are, with no NUL added. It returns void because ASSERT_EQ
// needs that.
void WriteSendTo(const std::optional<StoredValue>& value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_WRITE, nullptr, &key, nullptr));
    if (value) {
        RegSetValueExA(key, "SendTo", 0, value->type, reinterpret_cast<const BYTE*>(value->bytes.data()),
                       static_cast<DWORD>(value->bytes.size()));
    } else {
        RegDeleteValueA(key, "SendTo");
    }
    RegCloseKey(key);
}

StoredValue Text(const std::string& text) {
    // Appending the character '\0' makes the NUL part of the string's size: "abc" is stored as 4
    // bytes.
    return {REG_SZ, text + '\0'};
}

// Drops the last character without looking at it, so the folder must end in a backslash.
std::string WithoutBackslash(const std::string& folder) {
    return folder.substr(0, folder.size() - 1);
}

// A folder path of exactly the length, below the base folder; made.
std::string FolderOfLength(const std::string& base, size_t length) {
    // A base already as long as the length comes back unchanged; the size checks in
    // RefusesWhatDoesNotFit stop the test if it was longer.
    std::string path = WithoutBackslash(base);
    while (path.size() < length) {
        // Parts of at most 100 characters, never leaving one for a last part.
        size_t remaining = length - path.size();
        // Each round uses part + 1 characters, counting the backslash. With 102 remaining, a part
        // of 100 would leave 1, room for a backslash and no name; 99 leaves 2, enough for "\d".
        // With 150 remaining, 100 leaves 49, and the last part is 48.
        size_t part = remaining <= 101 ? remaining - 1 : (remaining == 102 ? 99 : 100);
        path += "\\" + std::string(part, 'd');
        // Made level by level, because CreateDirectoryA creates only the last folder of a path.
        CreateDirectoryA(path.c_str(), nullptr);
    }
    return path;
}

struct LinkFields {
    std::string path, workingFolder, arguments, description;
};

// What the shortcut says, as stored (no resolving, no environment strings).
std::optional<LinkFields> ReadLink(const std::string& file) {
    // Stays empty unless the link object was created and the file loaded, so a missing or
    // unreadable shortcut shows as no value.
    std::optional<LinkFields> fields;
    if (FAILED(CoInitialize(nullptr))) return fields;
    IShellLinkA* link = nullptr;
    IPersistFile* persist = nullptr;
    wchar_t wide[MAX_PATH];
    // IPersistFile takes wide paths, while the tests hold theirs in the ANSI code page.
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(wide, STGM_READ))) {
        char text[4][1024] = {};
        link->GetPath(text[0], sizeof text[0], nullptr, SLGP_RAWPATH);
        link->GetWorkingDirectory(text[1], sizeof text[1]);
        link->GetArguments(text[2], sizeof text[2]);
        link->GetDescription(text[3], sizeof text[3]);
        fields = LinkFields{text[0], text[1], text[2], text[3]};
    }
    // Either pointer is still null if an earlier step failed. Both must be released before
    // CoUninitialize.
    if (persist) persist->Release();
    if (link) link->Release();
    CoUninitialize();
    return fields;
}

// An older shortcut of the same name, with arguments and a description.
void WriteOlderLink(const std::string& file) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IShellLinkA* link = nullptr;
    IPersistFile* persist = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&link))));
    // Every field differs from what the tool should write, so anything carried over from this link
    // shows up in the comparison.
    link->SetPath("C:\\Old\\Lodestow.exe");
    link->SetArguments("/q");
    link->SetDescription("older");
    link->SetWorkingDirectory("C:\\Old");
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    EXPECT_TRUE(SUCCEEDED(persist->Save(wide, TRUE)));
    persist->Release();
    link->Release();
    CoUninitialize();
}

// Looks for files only: subfolders do not count, and a folder that cannot be searched is reported
// as empty.
bool FolderIsEmpty(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;
    bool empty = true;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != ".." && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) empty = false;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return empty;
}

// Points the current user's real SendTo value at a scratch folder for each test and puts the old
// value back afterwards. The scratch folders are members, so they outlive TearDown and are still
// there when the value is restored.
class Outfitter : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the write below, or TearDown would restore the scratch path.
        saved_ = ReadSendTo();
        WriteSendTo(Text(WithoutBackslash(sendTo_.Path())));
    }
    void TearDown() override { WriteSendTo(saved_); }

    std::string Shortcut() const { return sendTo_ / "Lodestow.lnk"; }

    std::optional<StoredValue> saved_;
    testkit::TempFolder sendTo_;
    testkit::TempFolder program_;
};

// The shortcut must come out the same whether or not its target exists. The first run replaces an
// older link and the second replaces the tool's own, so both overwriting and repeating are
// covered.
TEST_F(Outfitter, PointsTheShortcutAtLodestowInTheCurrentFolder) {
    const std::string folder = WithoutBackslash(program_.Path());
    for (bool programThere : {true, false}) {
        SCOPED_TRACE(programThere ? "Lodestow.exe there" : "no Lodestow.exe");
        // Removes the program left by the round before, which ran with it there.
        DeleteFileA((program_ / "Lodestow.exe").c_str());
        if (programThere) {
            ASSERT_TRUE(testkit::WriteFileBytes(program_ / "Lodestow.exe", "program"));
        }
        // A failed ASSERT inside a helper returns only from that helper; this wrapper ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(WriteOlderLink(Shortcut()));

        size_t previousSize = 0;
        for (int run = 1; run <= 2; ++run) {
            std::optional<tooltest::ToolRun> result = RunTool("outfitter.exe", program_.Path());
            ASSERT_TRUE(result);
            EXPECT_EQ(0u, result->exitCode) << "run " << run;
            EXPECT_FALSE(result->showedWindow);
            std::optional<LinkFields> link = ReadLink(Shortcut());
            ASSERT_TRUE(link) << "run " << run;
            EXPECT_EQ(folder + "\\Lodestow.exe", link->path);
            EXPECT_EQ(folder, link->workingFolder);
            // The older link had "/q" and "older" here, so empty fields prove it was replaced and
            // not edited.
            EXPECT_EQ("", link->arguments);
            EXPECT_EQ("", link->description);
            // The shell stamps the folders' times into the link, so the same
            // link need not be the same bytes; its size and fields are.
            size_t size = testkit::ReadFileBytes(Shortcut()).size();
            if (run == 2) {
                EXPECT_EQ(previousSize, size) << "the second run writes the same shortcut";
            }
            previousSize = size;
        }
        if (programThere) {
            // For the independent reader run after this test (lnkinfo).
            CreateDirectoryA("lnkinfo", nullptr);
            // FALSE lets the copy replace one left by an earlier run. The text file beside it
            // gives the expected target on its first line and the working folder on its second.
            ASSERT_TRUE(CopyFileA(Shortcut().c_str(), "lnkinfo\\Lodestow.lnk", FALSE));
            std::ofstream("lnkinfo\\expected.txt") << folder << "\\Lodestow.exe\n" << folder << "\n";
        }
    }
}

// Paths live in 260-byte buffers: one that does not fit with its NUL is
// refused, with no file written anywhere.
TEST_F(Outfitter, RefusesWhatDoesNotFit) {
    // "\Lodestow.lnk" and "\Lodestow.exe" are 13 characters each.
    struct Case {
        const char* name;
        int sendToLength;   // 0: the scratch folder; -1: no value; -2: 260 bytes without a NUL
        int currentLength;  // 0: the scratch folder
        DWORD exitCode;
    } cases[] = {
        {"no SendTo value", -1, 0, 1},
        {"SendTo of 260 bytes without a NUL", -2, 0, 1},
        {"shortcut path of 259", 246, 0, 0},
        {"shortcut path of 260", 247, 0, 1},
        {"target path of 259", 0, 246, 0},
        {"target path of 260", 0, 247, 1},
    };
    // The limits come in pairs: 246 + 13 = 259 characters, which with the NUL fill 260 bytes
    // exactly, and 247 + 13 = 260, which need 261. Each pair lengthens one folder and leaves the
    // other short, so a refusal can be traced to one path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so a shortcut written by an accepted case cannot upset the
        // emptiness checks of a later one.
        testkit::TempFolder sendToBase;
        testkit::TempFolder currentBase;
        std::string sendTo = c.sendToLength > 0 ? FolderOfLength(sendToBase.Path(), c.sendToLength)
                                                : WithoutBackslash(sendToBase.Path());
        std::string current = c.currentLength > 0 ? FolderOfLength(currentBase.Path(), c.currentLength)
                                                  : WithoutBackslash(currentBase.Path());
        // Confirms that the folder has exactly the length the case relies on; without a positive
        // length the size is compared with itself and passes.
        ASSERT_EQ(c.sendToLength > 0 ? c.sendToLength : sendTo.size(), sendTo.size());
        ASSERT_EQ(c.currentLength > 0 ? c.currentLength : current.size(), current.size());
        if (c.sendToLength == -1) {
            WriteSendTo(std::nullopt);
        } else if (c.sendToLength == -2) {
            // The text is longer than 260 whatever the scratch folder's length, so the cut always
            // yields 260 bytes with no NUL among them.
            std::string unterminated = sendTo + "\\" + std::string(260, 'x');
            WriteSendTo(StoredValue{REG_SZ, unterminated.substr(0, 260)});
        } else {
            WriteSendTo(Text(sendTo));
        }

        std::optional<tooltest::ToolRun> result = RunTool("outfitter.exe", current);
        ASSERT_TRUE(result);
        EXPECT_EQ(c.exitCode, result->exitCode);
        EXPECT_FALSE(result->showedWindow);
        if (c.exitCode == 0) {
            // At the longest accepted length this path has 259 characters and still fits
            // ReadLink's wide buffer with its NUL.
            std::optional<LinkFields> link = ReadLink(sendTo + "\\Lodestow.lnk");
            ASSERT_TRUE(link);
            EXPECT_EQ(current + "\\Lodestow.exe", link->path);
        } else {
            // A refusal must leave no file in either folder, even where the registry value no
            // longer names this SendTo folder.
            EXPECT_TRUE(FolderIsEmpty(sendTo));
            EXPECT_TRUE(FolderIsEmpty(current));
        }
    }
}

}  // namespace
