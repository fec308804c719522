// The shipped converter plug-ins driven the way the desktop program and the
// conduit drive them: a plug-in folder holding the DLLs, LoadPlugins,
// FindPluginForExtension, and RunConversion, once per plug-in and once
// through a chain of two plug-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TempFolder.h"
#include "TestPlugins.h"

namespace {

const char kTamarackKey[] = "Software\\Leafton\\tamarack";
const char* const kCsvPlugins[] = {"pelican.dll", "avocet.dll", "grebe.dll", "bittern.dll", "sparrow.dll"};

HMODULE LoadedPlugin(const char* fileName) {
    const PluginList* list = GetPluginList();
    if (!list) return nullptr;
    for (HMODULE plugin : *list) {
        char path[MAX_PATH];
        DWORD length = GetModuleFileNameA(plugin, path, sizeof path);
        std::string name(path, length);
        name = name.substr(name.find_last_of('\\') + 1);
        if (_stricmp(name.c_str(), fileName) == 0) return plugin;
    }
    return nullptr;
}

ConvertFn ConvertOf(HMODULE plugin) {
    return reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "Convert")));
}

void SetTamarackDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTamarackKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

class ShippedPlugins : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kTamarackKey);
        for (const char* plugin : kCsvPlugins) hosttest::CopyTestPlugin(plugins_.Path(), plugin);
        hosttest::CopyTestPlugin(plugins_.Path(), "tamarack.dll");
        hosttest::CopyTestPlugin(plugins_.Path(), "test_chain.dll");
        LoadPlugins(plugins_.Path().c_str(), false);
    }
    void TearDown() override {
        UnloadPlugins();
        RegDeleteKeyA(HKEY_CURRENT_USER, kTamarackKey);
    }

    int Run(HMODULE plugin, const std::string& fileName, const std::string& content) {
        testkit::WriteFileBytes(source_ / fileName, content);
        std::strcpy(message_, "stale");
        return RunConversion(ConvertOf(plugin), source_.Path().c_str(), destination_.Path().c_str(),
                             fileName.c_str(), message_, nullptr);
    }
    // Type and creator of a written database.
    std::string TypeAndCreator(const std::string& fileName) const {
        std::string database = testkit::ReadFileBytes(destination_ / fileName);
        return database.size() >= 68 ? database.substr(60, 8) : "(" + fileName + " missing)";
    }

    testkit::TempFolder plugins_, source_, destination_;
    char message_[kPluginMessageSize];
};

TEST_F(ShippedPlugins, EachConvertsThroughTheHost) {
    ASSERT_NE(GetPluginList(), nullptr);
    EXPECT_EQ(GetPluginList()->size(), 7u);

    // Every CSV plug-in accepts ".csv"; the first loaded one is found.
    HMODULE csv = FindPluginForExtension(".CSV");
    ASSERT_NE(csv, nullptr);
    HMODULE firstCsv = nullptr;
    for (HMODULE plugin : *GetPluginList()) {
        for (const char* name : kCsvPlugins)
            if (!firstCsv && plugin == LoadedPlugin(name)) firstCsv = plugin;
    }
    EXPECT_EQ(csv, firstCsv);
    EXPECT_EQ(FindPluginForExtension(".html"), LoadedPlugin("tamarack.dll"));
    EXPECT_EQ(FindPluginForExtension(".txt"), nullptr) << "tamarack takes text files only when asked";

    const struct {
        const char* plugin;
        const char* output;
        const char* typeAndCreator;
    } cases[] = {
        {"pelican.dll", "people.PDB", "PmDBPmDB"}, {"avocet.dll", "people.PDB", "JbDbJBas"},
        {"grebe.dll", "people.PDB", "Mdb1Mdb1"},   {"bittern.dll", "people.PDB", "JfDbJFil"},
        {"sparrow.dll", "people_CSV.PDB", "MCSVMAbb"},
    };
    for (const auto& c : cases) {
        HMODULE plugin = LoadedPlugin(c.plugin);
        ASSERT_NE(plugin, nullptr) << c.plugin;
        EXPECT_EQ(Run(plugin, "people.csv", "Name,Town\r\nAda,London\r\n\"Hopper, G\",Arlington\r\n"), 0)
            << c.plugin << ": " << message_;
        EXPECT_EQ(TypeAndCreator(c.output), c.typeAndCreator) << c.plugin;
        DeleteFileA((destination_ / c.output).c_str());
    }

    HMODULE tamarack = LoadedPlugin("tamarack.dll");
    EXPECT_EQ(Run(tamarack, "story.txt", "Once upon a time.\r\n"), 0) << message_;
    EXPECT_STREQ(message_, "Conversion successfully completed.");
    EXPECT_EQ(TypeAndCreator("story.PDB"), "ToGoToGo");
    EXPECT_TRUE(testkit::FileExists(source_ / "people.csv")) << "the caller's document stays";
}

TEST_F(ShippedPlugins, AChainEndsInTheEbookPlugin) {
    SetTamarackDword("TextFiles", 1);
    EXPECT_EQ(FindPluginForExtension(".txt"), LoadedPlugin("tamarack.dll"));
    // The chain plug-in turns ".doc" into an intermediate ".txt", which the
    // host hands on to tamarack and deletes afterwards.
    HMODULE first = FindPluginForExtension(".doc");
    ASSERT_EQ(first, LoadedPlugin("test_chain.dll"));
    EXPECT_EQ(Run(first, "letter.doc", "document"), 0) << message_;
    EXPECT_STREQ(message_, "Conversion successfully completed.");
    EXPECT_EQ(TypeAndCreator("letter.PDB"), "ToGoToGo");
    EXPECT_FALSE(testkit::FileExists(destination_ / "letter.txt"));
}

}  // namespace
