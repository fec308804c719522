// Drives the test plug-in (shelltest.dll, built on the shell) through its
// real exports, the way the plug-in host does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "host/PluginApi.h"

namespace {

using testkit::ProgramFolder;

// A copy of the test plug-in loaded from `folder` under `fileName`.
class LoadedPlugin {
public:
    // The file name is appended directly, so `folder` must end with its separator. When the copy
    // or the load fails, module_ stays null, and a test has to check module() or an export before
    // it calls anything.
    LoadedPlugin(const std::string& folder, const std::string& fileName) {
        CreateDirectoryA(folder.c_str(), nullptr);
        path_ = folder + fileName;
        if (CopyFileA((ProgramFolder() + "shelltest.dll").c_str(), path_.c_str(), FALSE)) {
            module_ = LoadLibraryA(path_.c_str());
        }
    }
    // Unloading ends the life of the plug-in's code: pointers from Get must not be called
    // afterwards, and its lists must be deleted before.
    ~LoadedPlugin() {
        if (module_) FreeLibrary(module_);
    }
    template <typename Fn>
    Fn Get(const char* name) const {
        // A name that the library does not export comes back as null, which the tests compare
        // against.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module() const { return module_; }

private:
    std::string path_;
    HMODULE module_ = nullptr;
};

TEST(PluginShell, IdentityExports) {
    // Declared before the plug-in and so destroyed after it: Windows will not delete the file of a
    // library that is still loaded.
    testkit::TempFolder temp;
    LoadedPlugin plugin(temp / "lsplugins\\", "shelltest.dll");
    ASSERT_NE(plugin.module(), nullptr);

    char name[kPluginNameSize] = "";
    char version[kPluginVersionSize] = "";
    // Compares addresses: the export must return the very buffer it was given.
    EXPECT_EQ(plugin.Get<GetPluginNameFn>("GetPluginName")(name), name);
    EXPECT_STREQ(name, "Shell Test Plugin");
    EXPECT_EQ(plugin.Get<GetPluginVersionFn>("GetPluginVersion")(version), version);
    EXPECT_STREQ(version, "0.42");
    EXPECT_EQ(plugin.Get<GetConversionListStrFn>("GetConversionListStr"), nullptr);

    auto canConvert = plugin.Get<CanConvertFn>("CanConvert");
    ASSERT_NE(canConvert, nullptr);
    struct Case {
        const char* extension;
        bool expected;
    } cases[] = {{".CsV", true}, {".TXT", true}, {"csv", false}, {".csv ", false}, {"", false}, {".csv2", false}};
    // Only the low byte of the result is compared, so the upper bytes do not matter to this test.
    for (const Case& c : cases) EXPECT_EQ(canConvert(c.extension) & 0xFF, c.expected ? 1 : 0) << c.extension;
}

TEST(PluginShell, ConversionListsAreIndependentAndFreedByTheirDestructor) {
    testkit::TempFolder temp;
    LoadedPlugin plugin(temp / "lsplugins\\", "shelltest.dll");
    auto getList = plugin.Get<GetConversionListFn>("GetConversionList");
    ASSERT_NE(getList, nullptr);

    StringArray* first = getList();
    StringArray* second = getList();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Deleted before the second list is read, which shows that the two share no storage.
    delete first;  // the deleting destructor runs in the plug-in
    ASSERT_EQ(second->GetSize(), 2);
    EXPECT_STREQ(second->GetAt(0), ".csv");
    EXPECT_STREQ(second->GetAt(1), ".txt");
    delete second;
}

TEST(PluginShell, OptionsFileLivesBesideTheLibraryAndRoundTrips) {
    testkit::TempFolder temp;
    const std::string folder = temp / "lsplugins\\";
    LoadedPlugin plugin(folder, "shelltest.dll");
    auto configure = plugin.Get<ConfigureFn>("Configure");
    auto convert = plugin.Get<ConvertFn>("Convert");
    ASSERT_NE(configure, nullptr);
    ASSERT_NE(convert, nullptr);

    char message[kPluginMessageSize] = "";
    ASSERT_EQ(convert("C:\\in\\", "D:\\out\\", "a.b.csv", message, nullptr), 0);
    EXPECT_STREQ(message, "C:\\in\\a.b.csv|D:\\out\\a.b.PDB|a.b|0") << "no options file yet: defaults";

    // Each call loads the count, adds one and saves, so two calls leave the flag 1 and then the
    // count 2 as the bytes 00 02.
    configure();
    configure();
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // the flag.
    EXPECT_EQ(testkit::ReadFileBytes(folder + "shelltest.opt"), std::string("\x01\x00\x02", 3));
    ASSERT_EQ(convert("C:\\in\\", "D:\\out\\", "a.b.csv", message, nullptr), 0);
    EXPECT_STREQ(message, "C:\\in\\a.b.csv|D:\\out\\a.b.PDB|a.b|2");

    // A shorter file leaves the rest of the record at its defaults.
    ASSERT_TRUE(testkit::WriteFileBytes(folder + "shelltest.opt", std::string("\x01\x05", 2)));
    // The file supplies the flag and the high byte 5, the low byte keeps its default 0, and the
    // count is 5 * 256 = 1280.
    ASSERT_EQ(convert("C:\\in\\", "D:\\out\\", "x.csv", message, nullptr), 0);
    EXPECT_STREQ(message, "C:\\in\\x.csv|D:\\out\\x.PDB|x|1280");
}

TEST(PluginShell, RenamedLibraryKeepsItsOptionsBesideItself) {
    testkit::TempFolder temp;
    const std::string besideProgram = ProgramFolder() + "shelltest.opt";
    // A file left here by an earlier run would make the check for its absence fail.
    DeleteFileA(besideProgram.c_str());
    {
        LoadedPlugin plugin(temp / "lsplugins\\", "renamed.dll");
        auto configure = plugin.Get<ConfigureFn>("Configure");
        ASSERT_NE(configure, nullptr);
        configure();
    }
    // The options name comes from the identity, so it stays "shelltest.opt" although the library
    // is loaded as "renamed.dll".
    EXPECT_EQ(testkit::ReadFileBytes(temp / "lsplugins\\shelltest.opt"), std::string("\x01\x00\x01", 3));
    EXPECT_FALSE(testkit::FileExists(besideProgram));
    DeleteFileA(besideProgram.c_str());
}

TEST(PluginShell, ConvertRefusesAPathThatDoesNotFit) {
    testkit::TempFolder temp;
    LoadedPlugin plugin(temp / "lsplugins\\", "shelltest.dll");
    auto convert = plugin.Get<ConvertFn>("Convert");
    ASSERT_NE(convert, nullptr);
    // The folder has 3 + 250 + 1 = 254 characters, and "name.csv" brings the input path to 262,
    // above the limit of 259.
    const std::string folder = "C:\\" + std::string(250, 'f') + "\\";
    char message[kPluginMessageSize] = "";
    EXPECT_EQ(convert(folder.c_str(), "D:\\out\\", "name.csv", message, nullptr), 1);
    // Only the start is compared, because the 22 characters of the prefix and the 262 of the path
    // are cut to 255.
    EXPECT_EQ(std::string(message).rfind("ERROR: path too long: C:\\fff", 0), 0u) << message;
}

}  // namespace
