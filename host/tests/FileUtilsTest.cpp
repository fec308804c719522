/*
 * Runs DeleteFolderTree, MakeFileWritable and GetLongPath against real files in temporary folders,
 * and checks both what the calls return and what is left on disk. The deletion tests build a small
 * tree, make parts of it hard to delete with attributes, an open handle or a link, and then look
 * at which entries survived. Where warnings are expected, a WindowAnswerer is set up before the
 * call, because the warnings are boxes that wait for an answer on the calling thread. The
 * long-path tests share a fixture that makes one folder and one file with long names, and turn
 * those names into short form and back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>

#include "FileUtils.h"
#include "TempFolder.h"
#include "WindowDriver.h"

namespace {

const char kWarningTitle[] = "Duskwater error";

TEST(DeleteFolderTreeTest, AMissingFolderIsCreatedAndRemovedAgain) {
    testkit::TempFolder parent;
    // The second argument asks for recursion and the third for the root itself to be kept. The
    // missing folder is made first in both calls, so a path that did not exist ends as no folder
    // with false and as an empty one with true.
    EXPECT_EQ(0, DeleteFolderTree((parent / "missing").c_str(), true, false));
    EXPECT_FALSE(testkit::FileExists(parent / "missing"));
    EXPECT_EQ(0, DeleteFolderTree((parent / "kept").c_str(), true, true));
    EXPECT_TRUE(testkit::FileExists(parent / "kept"));
}

TEST(DeleteFolderTreeTest, RecursingDeletesReadOnlyFilesAndSubfolders) {
    testkit::TempFolder parent;
    const std::string root = parent / "tree";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\sub").c_str(), nullptr);
    testkit::WriteFileBytes(root + "\\sub\\locked.txt", "x");
    testkit::WriteFileBytes(root + "\\top.txt", "x");
    // Windows refuses to delete a read-only file, so a result of 0 below shows that the attributes
    // were cleared on the way, in the root as well as in a subfolder.
    SetFileAttributesA((root + "\\sub\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((root + "\\top.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);

    EXPECT_EQ(0, DeleteFolderTree(root.c_str(), true, true));
    EXPECT_TRUE(testkit::FileExists(root));
    EXPECT_FALSE(testkit::FileExists(root + "\\sub"));
    EXPECT_FALSE(testkit::FileExists(root + "\\top.txt"));
    // The first call emptied the tree but kept its root; this one meets an empty root and removes
    // it too.
    EXPECT_EQ(0, DeleteFolderTree(root.c_str(), true, false));
    EXPECT_FALSE(testkit::FileExists(root));
}

TEST(DeleteFolderTreeTest, EachFailureIsWarnedAboutAndDeletionGoesOn) {
    testkit::TempFolder parent;
    const std::string root = parent / "tree";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\full").c_str(), nullptr);
    testkit::WriteFileBytes(root + "\\full\\inside.txt", "x");
    testkit::WriteFileBytes(root + "\\held.txt", "x");
    testkit::WriteFileBytes(root + "\\file.txt", "x");
    // A share mode of 0 keeps out every other open of the file, deletion included, so held.txt
    // fails with a sharing violation for as long as this handle is open.
    HANDLE held = CreateFileA((root + "\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    testkit::WindowAnswerer boxes(kWarningTitle, "OK", testkit::WindowAnswerer::ThisProcess());
    // Without recursing, the subfolder is not emptied and so stays.
    const int result = DeleteFolderTree(root.c_str(), false, false);
    CloseHandle(held);
    // The root cannot go while held.txt and full are still in it. Its error is what comes back,
    // not the sharing violation that was met earlier.
    EXPECT_EQ(ERROR_DIR_NOT_EMPTY, result);
    const std::string notEmpty = " (" + std::to_string(ERROR_DIR_NOT_EMPTY) + ")";
    // The order is checked along with the texts: the file, then the subfolder, and the root last,
    // once its contents have been tried.
    EXPECT_EQ((std::vector<std::string>{
                  "WARNING: unable to delete file " + root + "\\held.txt (" + std::to_string(ERROR_SHARING_VIOLATION) + ")",
                  "WARNING: unable to delete directory " + root + "\\full" + notEmpty,
                  "WARNING: unable to delete directory " + root + notEmpty}),
              boxes.Texts());
    EXPECT_FALSE(testkit::FileExists(root + "\\file.txt"));
    EXPECT_TRUE(testkit::FileExists(root + "\\full\\inside.txt"));
}

// A link to another folder, made as a Unix symbolic link, which Wine
// reports as a reparse point. False outside Wine.
bool MakeFolderLink(const std::string& link, const std::string& target) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    // The cast goes by way of void pointer because some compilers warn about a direct cast between
    // unrelated function pointer types.
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    // Turns a Windows path into the Unix path behind it. The name comes back in memory from the
    // process heap that belongs to the caller, so it is copied into a string before it is freed.
    auto unix = [&](const std::string& path) {
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char* name = unixName(wide);
        std::string result = name ? name : "";
        HeapFree(GetProcessHeap(), 0, name);
        return result;
    };
    // The link does not exist yet, so its parent folder is translated and the last name is put on
    // behind it. For C:\t\sub\link, that is the Unix name of C:\t\sub, then a slash, then link.
    const std::string linkName = link.substr(link.rfind('\\') + 1);
    std::string command = "/bin/ln -s \"" + unix(target) + "\" \"" + unix(link.substr(0, link.rfind('\\'))) + "/" +
                          linkName + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Neither handle is needed further, and closing them does not stop the process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A Unix program's end is not reported to a Wine process: wait for the link.
    for (int tries = 0; tries < 100; ++tries) {
        // A hundred tries with 50 ms between them give the link about five seconds to appear
        // before the helper reports failure.
        if (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(50);
    }
    return false;
}

TEST(DeleteFolderTreeTest, LinksAreRemovedAsEntriesAndNeverEntered) {
    testkit::TempFolder parent;
    const std::string elsewhere = parent / "elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    testkit::WriteFileBytes(elsewhere + "\\precious.txt", "x");
    const std::string root = parent / "tree";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\sub").c_str(), nullptr);
    ASSERT_TRUE(MakeFolderLink(root + "\\sub\\link", elsewhere));
    // Makes sure that the entry really shows as a reparse point; with an ordinary folder in its
    // place the test would say nothing about links.
    ASSERT_TRUE(GetFileAttributesA((root + "\\sub\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    // Wine cannot remove a link through the file calls, so there it is
    // warned about and stays.
    testkit::WindowAnswerer boxes(kWarningTitle, "OK", testkit::WindowAnswerer::ThisProcess());
    // The result is not checked, since it depends on whether the link itself could be removed.
    // What counts is that the file behind the link is still there.
    DeleteFolderTree(root.c_str(), true, false);
    EXPECT_TRUE(testkit::FileExists(elsewhere + "\\precious.txt"));
}

TEST(DeleteFolderTreeTest, AFolderThatCannotBeCreatedGivesItsErrorAtOnce) {
    testkit::TempFolder parent;
    // CreateDirectoryA makes one level at a time, so with no\such absent the last folder cannot be
    // made. No WindowAnswerer is set up here: the error has to come back without a box.
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, DeleteFolderTree((parent / "no\\such\\folder").c_str(), true, false));
}

TEST(MakeFileWritableTest, ClearsFileAttributesOnlyAndKeepsTimes) {
    testkit::TempFolder folder;
    const std::string file = folder / "file.txt";
    testkit::WriteFileBytes(file, "x");
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    WIN32_FILE_ATTRIBUTE_DATA before, after;
    // Taken after the attributes are set, so that MakeFileWritable is the one thing that happens
    // between the two readings.
    GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &before);
    MakeFileWritable(file.c_str());
    GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &after);
    // Wine reports every file with the archive attribute.
    EXPECT_EQ(0u, after.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Deleting succeeds only if the read-only attribute is really gone. The times compared next
    // were read before this, so the missing file does not matter.
    EXPECT_TRUE(DeleteFileA(file.c_str()));
    EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));

    MakeFileWritable((folder / "missing.txt").c_str());  // nothing to report
}

// Holds a folder and a file whose names are too long for the 8.3 form, so that a short name
// differs from the stored one wherever the volume makes short names.
class GetLongPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char longRoot[MAX_PATH];
        // The temporary folder's own path may contain short names. It is expanded by the system
        // first, or the expected strings built on root_ would differ from what GetLongPath gives.
        GetLongPathNameA(folder_.Path().c_str(), longRoot, sizeof longRoot);
        root_ = longRoot;
        CreateDirectoryA((root_ + "Long Folder Name").c_str(), nullptr);
        testkit::WriteFileBytes(root_ + "Long Folder Name\\Mixed Case Document.text", "x");
    }
    // Gives an empty string when the system has no answer, which the callers can tell from a real
    // short path.
    static std::string Short(const std::string& path) {
        char shortPath[MAX_PATH] = "";
        GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
        return shortPath;
    }
    static std::string Long(const std::string& path) {
        char out[kPathBufferSize];
        // The function hands back the caller's own buffer, which lets a call be used directly as a
        // string.
        EXPECT_EQ(out, GetLongPath(path.c_str(), out));
        return out;
    }

    testkit::TempFolder folder_;
    std::string root_;
};

TEST_F(GetLongPathTest, ShortNamesAndCaseBecomeTheStoredNames) {
    const std::string file = root_ + "Long Folder Name\\Mixed Case Document.text";
    const std::string shortForm = Short(file);
    ASSERT_NE("", shortForm);
    // A volume that makes no short names returns the long path unchanged, and then there would be
    // nothing to expand.
    ASSERT_NE(file, shortForm);
    EXPECT_EQ(file, Long(shortForm));
    std::string lower = file;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ("c" + file.substr(1), Long(lower));  // the drive is kept as given
    EXPECT_EQ(root_ + "Long Folder Name\\", Long(Short(root_ + "Long Folder Name") + "\\"));
}

TEST_F(GetLongPathTest, WhatIsNotThereStaysAsGiven) {
    const std::string shortFolder = Short(root_ + "Long Folder Name");
    // The first case ends in a short name that does exist, but under a folder that does not, so it
    // must not be expanded. The others are relative, drive-relative, or on a server that cannot be
    // reached.
    const std::string cases[] = {
        "C:\\no such folder\\" + shortFolder.substr(shortFolder.rfind('\\') + 1),
        "relative\\LONGFO~1.TXT",
        "C:relative",
        "\\\\no-such-server\\share\\file.txt",
    };
    for (const std::string& path : cases) EXPECT_EQ(path, Long(path));
    // Expansion stops at the first missing component: the part before it becomes long, and
    // LONGFO~1 behind it stays as given.
    EXPECT_EQ(root_ + "Long Folder Name\\missing\\LONGFO~1",
              Long(Short(root_ + "Long Folder Name") + "\\missing\\LONGFO~1"));
}

TEST_F(GetLongPathTest, APathLongerThanABufferGivesNothing) {
    // The input is 303 characters long, and the answer is an empty string rather than a shortened
    // path.
    EXPECT_EQ("", Long("C:\\" + std::string(300, 'x')));
    char inPlace[kPathBufferSize];
    std::strcpy(inPlace, Short(root_ + "Long Folder Name").c_str());
    // Input and output are the same buffer here, and the result is longer than the input, so the
    // path must be read before it is written over.
    EXPECT_EQ(root_ + "Long Folder Name", std::string(GetLongPath(inPlace, inPlace)));
}

}  // namespace
