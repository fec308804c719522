// gannet.dll's information and configuration exports, called as HotSync
// Manager calls them: looked up by name in the loaded library.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "WindowDriver.h"

namespace {

using GetConduitNameFn = long(__cdecl*)(char*, WORD);
using GetConduitVersionFn = DWORD(__cdecl*)();
using GetConduitInfoFn = long(__cdecl*)(int, void*, void*, DWORD*);
using ConfigureConduitFn = long(__cdecl*)(void*);

// Loads the library before each test and frees it afterwards, so a test holds its own reference to
// it. Function pointers from Export are valid only until TearDown.
class ConduitExports : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA("gannet.dll");
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and module_ is then null.
        if (module_) FreeLibrary(module_);
    }
    template <typename Fn>
    Fn Export(const char* name) {
        auto fn = reinterpret_cast<Fn>(GetProcAddress(module_, name));
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // one, hence EXPECT.
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    HMODULE module_ = nullptr;
};

// The size counts the terminating NUL: 9 just holds the eight letters of "Lodestow", 5 leaves
// "Lode" and 1 leaves an empty string. Cutting the name is not an error, the result stays 0.
TEST_F(ConduitExports, NameIsCutToTheBufferAndZeroFilled) {
    auto getName = Export<GetConduitNameFn>("GetConduitName");
    struct Row { WORD size; std::string expected; };
    for (const Row& row : {Row{32, "Lodestow"}, Row{9, "Lodestow"}, Row{5, "Lode"}, Row{1, ""}}) {
        // Longer than the largest size tried, 32, so the byte just past the given size exists and
        // still holds its 'x' unless the export wrote too far.
        std::vector<char> buffer(40, 'x');
        EXPECT_EQ(getName(buffer.data(), row.size), 0);
        EXPECT_EQ(std::string(buffer.data()), row.expected) << row.size;
        for (size_t i = row.expected.size(); i < row.size; ++i) EXPECT_EQ(buffer[i], 0) << row.size << " at " << i;
        EXPECT_EQ(buffer[row.size], 'x') << "written past the size " << row.size;
    }
    // Size 0 has no room even for the NUL, so nothing may be written. The comparison gives the
    // length because the buffer has no terminator.
    std::vector<char> untouched(4, 'x');
    EXPECT_EQ(getName(untouched.data(), 0), 0);
    EXPECT_EQ(std::string(untouched.data(), 4), "xxxx");
}

TEST_F(ConduitExports, VersionIs0x101) { EXPECT_EQ(Export<GetConduitVersionFn>("GetConduitVersion")(), 0x101u); }

// Besides the single failures, the rows fix which one wins: with no output buffer, no size pointer
// and an unknown kind together, the result is the one for the missing buffer. The 32-bit kinds
// take a size of exactly 4, so both 8 and 2 are refused.
TEST_F(ConduitExports, InfoResultsByKindAndRecord) {
    auto getInfo = Export<GetConduitInfoFn>("GetConduitInfo");
    struct Row {
        const char* name;
        int kind;
        int32_t request[2];  // {0, 0} with noInput: no input record at all
        bool noInput, noOutput, noSize;
        DWORD size;
        long result;
        DWORD value;  // for the 32-bit kinds
    };
    const Row rows[] = {
        {"no output buffer", 0, {1, 80}, false, true, false, 64, 0x1071, 0},
        {"no size pointer", 0, {1, 80}, false, false, true, 64, 0x1077, 0},
        {"no output beats unknown kind", 9, {1, 80}, false, true, true, 64, 0x1071, 0},
        {"name without input", 0, {0, 0}, true, false, false, 64, 0x1074, 0},
        {"name with request {1, 81}", 0, {1, 81}, false, false, false, 64, 0x1075, 0},
        {"name with request {2, 80}", 0, {2, 80}, false, false, false, 64, 0x1075, 0},
        {"framework version", 1, {0, 0}, true, false, false, 4, 0, 0x500},
        {"framework version, size 8", 1, {0, 0}, true, false, false, 8, 0x1073, 0},
        {"default action", 2, {0, 0}, true, false, false, 4, 0, 2},
        {"default action, size 2", 2, {0, 0}, true, false, false, 2, 0x1073, 0},
        {"unknown kind", 3, {0, 0}, true, false, false, 4, 0x1070, 0},
        {"negative kind", -1, {0, 0}, true, false, false, 4, 0x1070, 0},
    };
    for (const Row& row : rows) {
        int32_t request[2] = {row.request[0], row.request[1]};
        unsigned char output[64];
        std::memset(output, 0xAB, sizeof output);
        DWORD size = row.size;
        long result = getInfo(row.kind, row.noInput ? nullptr : request, row.noOutput ? nullptr : output,
                              row.noSize ? nullptr : &size);
        EXPECT_EQ(result, row.result) << row.name;
        // Only the 32-bit kinds succeed in this table, so four bytes can be compared as a number.
        // A successful name request is covered by InfoNameFillsTheGivenSize.
        if (result == 0) {
            DWORD value;
            std::memcpy(&value, output, sizeof value);
            EXPECT_EQ(value, row.value) << row.name;
        } else {
            // A failing call must leave the buffer as it was. In the rows without an output buffer
            // this holds by itself, since the export never sees the array.
            EXPECT_EQ(output[0], 0xAB) << row.name << ": buffer touched";
        }
    }
}

// Unlike the 32-bit kinds, a name request accepts a short size and cuts the name: 4 gives "Lod"
// and a NUL, 0 writes nothing, and 80 zero-fills the remaining 72 bytes.
TEST_F(ConduitExports, InfoNameFillsTheGivenSize) {
    auto getInfo = Export<GetConduitInfoFn>("GetConduitInfo");
    int32_t request[2] = {1, 80};
    for (DWORD size : {DWORD{80}, DWORD{4}, DWORD{0}}) {
        char output[96];
        std::memset(output, 'x', sizeof output);
        // The export gets a pointer to this copy, so the expectations below keep using the size
        // that was asked for.
        DWORD given = size;
        ASSERT_EQ(getInfo(0, request, output, &given), 0);
        // The test for 0 keeps the unsigned size - 1 from wrapping round, which would expect the
        // whole name.
        std::string expected = std::string("Lodestow").substr(0, size ? size - 1 : 0);
        EXPECT_EQ(std::string(output, expected.size()), expected) << size;
        for (DWORD i = static_cast<DWORD>(expected.size()); i < size; ++i) ASSERT_EQ(output[i], 0) << size;
        EXPECT_EQ(output[size], 'x') << size;
    }
}

// The preference record as HotSync Manager passes it: only the scope at 516
// and the sync type at 520 are the conduit's.
struct PreferenceRecord {
    unsigned char bytes[600];
    // The filler makes stray writes visible. Scope starts at 0, a value that closing with OK never
    // leaves behind in the rows below, so an unwritten scope shows.
    PreferenceRecord(int32_t syncType) {
        std::memset(bytes, 0x5C, sizeof bytes);
        int32_t scope = 0;
        std::memcpy(bytes + 516, &scope, 4);
        std::memcpy(bytes + 520, &syncType, 4);
    }
    int32_t At(int offset) const {
        int32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    }
};

// Presses the dialog's controls the way a user would, then a closing button.
void AnswerConfigDialog(std::vector<int> clicks, int closeWith, int* initialAction) {
    HWND dialog = testkit::WaitForWindow("Dialog");
    // The caller's value stays 0, which no row expects, so a dialog that never appears fails the
    // test.
    if (!dialog) return;
    *initialAction = IsDlgButtonChecked(dialog, 1038) == BST_CHECKED   ? 1038
                     : IsDlgButtonChecked(dialog, 1031) == BST_CHECKED ? 1031
                                                                       : 0;
    if (IsDlgButtonChecked(dialog, 1036) == BST_CHECKED) *initialAction = -1;  // must start clear
    // SendMessage returns only after the dialog has handled the click, so the clicks take effect
    // in order and before the closing button.
    for (int id : clicks) SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    // Posted, not sent, so this thread does not wait for the dialog to finish closing.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(closeWith, BN_CLICKED), 0);
}

// Sync type 3 is install and 6 is do nothing; another type such as 7 starts at install and is
// written back as 3 on OK. OK writes scope 1 when "set as default" is checked, otherwise 2. Cancel
// returns -1 and leaves both fields alone, even after clicks.
TEST_F(ConduitExports, ConfigureWritesTheChosenActionAndScope) {
    auto configure = Export<ConfigureConduitFn>("ConfigureConduit");
    struct Row {
        const char* name;
        int32_t syncType;
        std::vector<int> clicks;
        int closeWith;
        int startsWith;
        long result;
        int32_t scope, writtenType;
    };
    const Row rows[] = {
        {"OK unchanged from install", 3, {}, IDOK, 1031, 0, 2, 3},
        {"OK unchanged from do nothing", 6, {}, IDOK, 1038, 0, 2, 6},
        {"other sync type starts at install", 7, {}, IDOK, 1031, 0, 2, 3},
        {"choose do nothing as default", 3, {1038, 1036}, IDOK, 1031, 0, 1, 6},
        {"choose install", 6, {1031}, IDOK, 1038, 0, 2, 3},
        {"cancel changes nothing", 3, {1038, 1036}, IDCANCEL, 1031, -1, 0, 3},
    };
    for (const Row& row : rows) {
        PreferenceRecord record(row.syncType);
        int startsWith = 0;
        // ConfigureConduit does not return while its dialog is open, so a second thread has to
        // answer it, and must be started first.
        std::thread user(AnswerConfigDialog, row.clicks, row.closeWith, &startsWith);
        long result = configure(record.bytes);
        // startsWith is written by the other thread and may be read only after this join.
        user.join();
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(startsWith, row.startsWith) << row.name;
        EXPECT_EQ(record.At(516), row.scope) << row.name;
        EXPECT_EQ(record.At(520), row.writtenType) << row.name;
        // Bytes 515 and 524 lie directly before and after the two four-byte fields at 516 and 520,
        // so a write that is too wide or misplaced shows here.
        EXPECT_EQ(record.bytes[515], 0x5C) << row.name;
        EXPECT_EQ(record.bytes[524], 0x5C) << row.name;
    }
}

}  // namespace
