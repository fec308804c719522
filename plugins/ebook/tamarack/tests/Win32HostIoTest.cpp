// The Win32 host table's contract, slot by slot.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "Win32HostIo.h"

namespace {

using ebook::HostFile;

// An ASSERT that fails returns from the test at once, so the destructor closes the file on that
// path too. A null file from a failed open is skipped.
struct Opened {
    const ebook::HostIoTable& host = tamarack::Win32HostTable();
    HostFile* file;
    explicit Opened(HostFile* f) : file(f) {}
    ~Opened() {
        if (file) host.close(host.userData, file);
    }
};

std::int32_t WriteText(HostFile* file, const std::string& text) {
    const auto& host = tamarack::Win32HostTable();
    return host.write(host.userData, file, static_cast<std::int32_t>(text.size()), text.data());
}

TEST(Win32HostTable, OpenModesAndSeekOrigins) {
    const auto& host = tamarack::Win32HostTable();
    testkit::TempFolder folder;
    const std::string path = folder / "file.bin";
    EXPECT_EQ(host.open(nullptr, path.c_str(), ebook::kOpenRead), nullptr);  // does not exist
    EXPECT_EQ(host.open(nullptr, path.c_str(), 3), nullptr);
    {
        Opened created(host.open(nullptr, path.c_str(), ebook::kOpenCreate));
        ASSERT_NE(created.file, nullptr);
        EXPECT_EQ(WriteText(created.file, "0123456789"), 10);
        // A seek returns the new position counted from the start: 10 - 4 = 6 here, then 6 + 2 = 8
        // on the next line.
        EXPECT_EQ(host.seek(nullptr, created.file, -4, ebook::kSeekEnd), 6);
        EXPECT_EQ(host.seek(nullptr, created.file, 2, ebook::kSeekCurrent), 8);
        // The refused origin must leave the position at 8, or the read below would not return the
        // last two digits.
        EXPECT_EQ(host.seek(nullptr, created.file, 1, 3), -1);
        char buffer[8] = {};
        EXPECT_EQ(host.read(nullptr, created.file, 8, buffer), 2);
        EXPECT_EQ(std::string(buffer, 2), "89");
        // Other programs may read the file while it is open.
        HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        // The reader has to share writing because the host still holds the file open for it;
        // Windows refuses an open that does not share the access already granted.
        EXPECT_NE(reader, INVALID_HANDLE_VALUE);
        CloseHandle(reader);
    }
    {
        // This mode keeps the ten bytes, while create mode in the next block empties the same
        // existing file.
        Opened kept(host.open(nullptr, path.c_str(), ebook::kOpenReadWrite));
        ASSERT_NE(kept.file, nullptr);
        EXPECT_EQ(host.seek(nullptr, kept.file, 0, ebook::kSeekEnd), 10);
    }
    {
        Opened emptied(host.open(nullptr, path.c_str(), ebook::kOpenCreate));
        EXPECT_EQ(host.seek(nullptr, emptied.file, 0, ebook::kSeekEnd), 0);
    }
    EXPECT_EQ(host.open(nullptr, std::string(1100, 'a').c_str(), ebook::kOpenCreate), nullptr);
}

TEST(Win32HostTable, TemporaryFilesGoWhenClosed) {
    const auto& host = tamarack::Win32HostTable();
    testkit::TempFolder folder;
    char saved[MAX_PATH] = "";
    // The result is 0 when TMP is unset. The restore near the end then passes null, which deletes
    // the variable.
    DWORD had = GetEnvironmentVariableA("TMP", saved, sizeof saved);
    // Windows looks at TMP first when it picks the temporary folder, so the file lands where the
    // searches below can find it.
    SetEnvironmentVariableA("TMP", folder.Path().c_str());
    HostFile* temporary = host.temporaryFile(nullptr);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(WriteText(temporary, "scratch"), 7);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder / "tmp*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(host.close(nullptr, temporary), 1);
    EXPECT_EQ(FindFirstFileA((folder / "tmp*").c_str(), &found), INVALID_HANDLE_VALUE);

    // A folder that was never created, with a name of 240 characters, leaves no room for a
    // temporary file and must give null.
    SetEnvironmentVariableA("TMP", (folder.Path() + std::string(240, 't') + "\\").c_str());
    EXPECT_EQ(host.temporaryFile(nullptr), nullptr);
    SetEnvironmentVariableA("TMP", had ? saved : nullptr);
    EXPECT_EQ(host.progress(nullptr, 9, nullptr), 1);
    void* block = host.allocate(nullptr, 100);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(host.free(nullptr, block), 1);
}

}  // namespace
