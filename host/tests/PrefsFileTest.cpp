#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrefsFile.h"
#include "TempFolder.h"

namespace {

const std::string kNewObjectFile = std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs", 14) + std::string(12, '\0');

std::unique_ptr<CLSPrefs> Load(const std::string& folder) { return std::unique_ptr<CLSPrefs>(LoadPrefs(folder.c_str())); }

void ExpectInitial(const CLSPrefs& prefs) {
    EXPECT_EQ(TranslationMode::Ask, prefs.GetMode());
    EXPECT_EQ(0u, prefs.GetTotalMemory(0));
    EXPECT_EQ(0u, prefs.GetFreeMemory(0));
}

TEST(PrefsFileTest, SavingANewObjectWritesTheTwentySixBytes) {
    testkit::TempFolder folder;
    CLSPrefs prefs;
    std::string withoutBackslash = folder.Path();
    withoutBackslash.pop_back();
    for (const std::string& given : {folder.Path(), withoutBackslash}) {
        EXPECT_EQ(0, SavePrefs(&prefs, given.c_str()));
        EXPECT_EQ(kNewObjectFile, testkit::ReadFileBytes(folder / "LS.prf"));
        EXPECT_FALSE(testkit::FileExists(folder / "LS.prf.tmp"));
    }
}

TEST(PrefsFileTest, ReadsTheFilesBothSchemasWrite) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / "LS.prf", std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs"
                                                           "\x02\x00\x00\x00\x00\x00\x80\x00\x00\x00\x10\x00", 26));
    auto current = Load(folder.Path());
    EXPECT_EQ(TranslationMode::Immediate, current->GetMode());
    EXPECT_EQ(8u << 20, current->GetTotalMemory(0));
    EXPECT_EQ(1u << 20, current->GetFreeMemory(0));

    testkit::WriteFileBytes(folder / "LS.prf", std::string("\xFF\xFF\x00\x01\x08\x00" "CLSPrefs" "\x01\x00\x00\x00", 18));
    auto old = Load(folder.Path());
    EXPECT_EQ(TranslationMode::Defer, old->GetMode());
    EXPECT_EQ(0u, old->GetTotalMemory(0));
}

TEST(PrefsFileTest, SavedPreferencesLoadBack) {
    testkit::TempFolder folder;
    CLSPrefs prefs;
    prefs.SetMode(TranslationMode::Defer);
    prefs.SetTotalMemory(0, 16u << 20);
    prefs.SetFreeMemory(0, 3000000);
    ASSERT_EQ(0, SavePrefs(&prefs, folder.Path().c_str()));
    auto loaded = Load(folder.Path());
    EXPECT_EQ(TranslationMode::Defer, loaded->GetMode());
    EXPECT_EQ(16u << 20, loaded->GetTotalMemory(0));
    EXPECT_EQ(3000000u, loaded->GetFreeMemory(0));
}

TEST(PrefsFileTest, MissingOrForeignFilesLoadAsTheInitialObject) {
    testkit::TempFolder folder;
    ExpectInitial(*Load(folder.Path()));
    ExpectInitial(*Load(folder / "no such folder"));
    testkit::WriteFileBytes(folder / "LS.prf", "short");
    ExpectInitial(*Load(folder.Path()));
    testkit::WriteFileBytes(folder / "LS.prf", std::string("\xFF\xFF\x01\x01\x08\x00" "COtherCl", 14) + std::string(12, '\1'));
    ExpectInitial(*Load(folder.Path()));
}

TEST(PrefsFileTest, LoadingTellsAReadFileFromAMissingAndAnUnreadableOne) {
    testkit::TempFolder folder;
    auto stateOf = [&](const std::string& where) {
        PrefsFileState state = PrefsFileState::kRead;
        std::unique_ptr<CLSPrefs>(LoadPrefs(where.c_str(), state));
        return state;
    };
    EXPECT_EQ(PrefsFileState::kMissing, stateOf(folder.Path()));
    EXPECT_EQ(PrefsFileState::kMissing, stateOf(folder / "no such folder"));
    testkit::WriteFileBytes(folder / "LS.prf", kNewObjectFile);
    EXPECT_EQ(PrefsFileState::kRead, stateOf(folder.Path()));
    HANDLE held = CreateFileA((folder / "LS.prf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    EXPECT_EQ(PrefsFileState::kUnreadable, stateOf(folder.Path()));
    CloseHandle(held);
    testkit::WriteFileBytes(folder / "LS.prf", kNewObjectFile.substr(0, 25));
    EXPECT_EQ(PrefsFileState::kUnreadable, stateOf(folder.Path()));
}

TEST(PrefsFileTest, AFileHeldElsewhereIsNeitherReadNorReplaced) {
    testkit::TempFolder folder;
    const std::string saved("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x01\x00\x00\x00" "\x05\x00\x00\x00" "\x06\x00\x00\x00", 26);
    testkit::WriteFileBytes(folder / "LS.prf", saved);
    HANDLE held = CreateFileA((folder / "LS.prf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ExpectInitial(*Load(folder.Path()));
    CLSPrefs prefs;
    prefs.SetMode(TranslationMode::Immediate);
    EXPECT_EQ(1, SavePrefs(&prefs, folder.Path().c_str()));
    CloseHandle(held);
    EXPECT_EQ(saved, testkit::ReadFileBytes(folder / "LS.prf"));
    EXPECT_FALSE(testkit::FileExists(folder / "LS.prf.tmp"));
}

TEST(PrefsFileTest, SavingWhereNoFileCanBeMadeFails) {
    testkit::TempFolder folder;
    CLSPrefs prefs;
    EXPECT_EQ(1, SavePrefs(&prefs, (folder / "no such folder").c_str()));
    EXPECT_EQ(1, SavePrefs(&prefs, ("C:\\" + std::string(260, 'f')).c_str()));
}

// Each program writes its own fields into the file as it finds it then.
TEST(PrefsFileTest, SavingOwnedFieldsKeepsTheOthersOfTheFile) {
    const std::string inFile("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x01\x00\x00\x00" "\x05\x00\x00\x00" "\x06\x00\x00\x00", 26);
    struct Row {
        const char* name;
        std::optional<std::string> before;  // none: no file
        PrefsFields owned;
        int result;
        PrefsFileState found;
        std::string after;
    } rows[] = {
        {"mode into the file", inFile, PrefsFields::kMode, 0, PrefsFileState::kRead,
         std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x02\x00\x00\x00" "\x05\x00\x00\x00" "\x06\x00\x00\x00", 26)},
        {"figures into the file", inFile, PrefsFields::kMemoryFigures, 0, PrefsFileState::kRead,
         std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x01\x00\x00\x00" "\x07\x00\x00\x00" "\x08\x00\x00\x00", 26)},
        {"mode with no file", std::nullopt, PrefsFields::kMode, 0, PrefsFileState::kMissing,
         std::string("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs" "\x02\x00\x00\x00", 18) + std::string(8, '\0')},
        {"figures into a file cut short", inFile.substr(0, 25), PrefsFields::kMemoryFigures, 1,
         PrefsFileState::kUnreadable, inFile.substr(0, 25)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TempFolder folder;
        if (row.before) testkit::WriteFileBytes(folder / "LS.prf", *row.before);
        CLSPrefs mine;
        mine.SetMode(TranslationMode::Immediate);
        mine.SetTotalMemory(0, 7);
        mine.SetFreeMemory(0, 8);
        PrefsFileState found = PrefsFileState::kRead;
        EXPECT_EQ(row.result, SaveOwnedPrefs(mine, row.owned, folder.Path().c_str(), found));
        EXPECT_EQ(row.found, found);
        EXPECT_EQ(row.after, testkit::ReadFileBytes(folder / "LS.prf"));
        if (row.result == 0) {
            // The caller's object now holds what the file does.
            const std::vector<uint8_t> held = EncodePrefs(mine);
            EXPECT_EQ(row.after, std::string(held.begin(), held.end()));
        }
    }
}

}  // namespace
