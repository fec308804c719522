// Black box: a Word document left in a handheld user's install folder
// reaches the handheld as an e-book at the next HotSync operation, through
// gannet, cormorant (Word's text output) and tamarack, with the document
// and every intermediate file gone from the folder.
#include <shlwapi.h>

#include "ConduitFixture.h"
#include "OfficeSimRegistration.h"

namespace officetest {
namespace {

constexpr char kTamarackKey[] = "Software\\Leafton\\tamarack";

class OfficeHotSync : public conduit_test::ConduitFixture {
protected:
    void SetUp() override {
        ConduitFixture::SetUp();
        const std::string plugins = conduitFolder_ + "lsplugins\\";
        DeleteFileA((plugins + "textplugin.dll").c_str());
        for (const char* plugin : {"cormorant.dll", "tamarack.dll"})
            ASSERT_TRUE(CopyFileA(palmsim::BinPath(plugin).c_str(), (plugins + plugin).c_str(), FALSE)) << plugin;
        // tamarack takes text files only with its "TextFiles" setting on.
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTamarackKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD on = 1;
        RegSetValueExA(key, "TextFiles", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);
        scenario_ = temp_ / "officesim\\";
        ASSERT_TRUE(CreateDirectoryA(scenario_.c_str(), nullptr));
        registration_ = std::make_unique<OfficeSimRegistration>(scenario_);
        ASSERT_TRUE(registration_->Registered());
    }
    void TearDown() override {
        registration_.reset();
        SHDeleteValueA(HKEY_CURRENT_USER, kTamarackKey, "TextFiles");
    }

    std::string scenario_;
    std::unique_ptr<OfficeSimRegistration> registration_;
};

TEST_F(OfficeHotSync, WordDocumentInTheInstallFolderReachesTheHandheld) {
    WriteFile(installFolder_ + "Letter.doc", "Dear friend,\nsee you on Sunday.\n");
    ASSERT_EQ(Sync(), 0);

    const palmsim::HandheldDatabase* book = OnHandheld("Letter");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->type, 0x546F476Fu);  // "ToGo"
    EXPECT_EQ(book->creator, 0x546F476Fu);
    EXPECT_TRUE(Logged(-1, "\t- Converted Letter.doc"));
    EXPECT_EQ(FilesIn(installFolder_), std::vector<std::string>{});
    std::vector<std::string> trace = ReadTrace(scenario_);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "end");
    for (const std::string& line : trace) EXPECT_EQ(line.rfind("REJECTED", 0), std::string::npos) << line;
}

}  // namespace
}  // namespace officetest
