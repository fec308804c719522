// linchpin.dll in the process of a program of its own, copied with it into
// a scratch folder: where it looks for plug-ins when "InstallRoot" is not
// set, and its load failures in boxes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "SimControl.h"
#include "TempFolder.h"
#include "TestPlugins.h"
#include "WindowDriver.h"

namespace {

// Both lines of "result.txt" as text. They stay empty when the file has no line break, so a
// comparison with "0" or "1" then fails.
struct CallerResult {
    std::string result;
    std::string message;
};

class LinchpinCallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::InstallRootValue::Remove();
        // The caller loads the library by bare name, which Windows looks up first in the program's
        // own folder, so both files must sit together.
        for (const char* file : {"linchpin.dll", "LinchpinCaller.exe"})
            ASSERT_TRUE(CopyFileA((hosttest::ProgramFolder() + file).c_str(), (program_ / file).c_str(), FALSE));
        testkit::WriteFileBytes(documents_ / "a.txt", "text");
    }
    CallerResult Run(const std::string& options = "") {
        // Folders without their backslash: before a quote it would escape it.
        auto bare = [](std::string folder) {
            folder.pop_back();
            return folder;
        };
        const std::string command = "\"" + (program_ / "LinchpinCaller.exe") + "\" " + options + " \"" +
                                    bare(documents_.Path()) + "\" \"" + bare(output_.Path()) + "\" a.txt";
        // A program that yields no exit code counts as 99, so it fails here just as a crash or one
        // of the caller's own codes 2 to 4 does.
        EXPECT_EQ(0u, palmsim::RunProgram(command).value_or(99));
        const std::string text = testkit::ReadFileBytes(program_ / "result.txt");
        const size_t newline = text.find('\n');
        if (newline == std::string::npos) return {};
        // The length leaves out the first line, its break and the final break: "1\nabc\n" has 6
        // characters with the break at 1, so 3 are taken from index 2.
        return {text.substr(0, newline), text.substr(newline + 1, text.size() - newline - 2)};
    }
    std::string PluginFolder() const { return program_ / "lsplugins\\"; }

    hosttest::InstallRootValue restore_;
    testkit::TempFolder program_;
    testkit::TempFolder documents_;
    testkit::TempFolder output_;
};

TEST_F(LinchpinCallerTest, WithoutInstallRootPluginsComeFromBesideTheCaller) {
    CallerResult first = Run();
    EXPECT_EQ("1", first.result);
    EXPECT_EQ("Unable to find plugin to convert a.txt using extenion .txt", first.message);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(PluginFolder().c_str())) << "lsplugins created";

    // No CreateDirectoryA is needed here: the first run has made the folder, as the check above
    // requires.
    hosttest::CopyTestPlugin(PluginFolder(), "test_text.dll");
    EXPECT_EQ("0", Run().result);
    EXPECT_TRUE(testkit::FileExists(output_ / "a.PDB"));
}

TEST_F(LinchpinCallerTest, SetPluginDirectoryWithNullFallsBackBesideTheCaller) {
    CreateDirectoryA(PluginFolder().c_str(), nullptr);
    hosttest::CopyTestPlugin(PluginFolder(), "test_text.dll");
    EXPECT_EQ("0", Run("--reset-folder").result);
}

TEST_F(LinchpinCallerTest, AProcessEndingWithTheLibraryLoadedEndsCleanly) {
    CreateDirectoryA(PluginFolder().c_str(), nullptr);
    hosttest::CopyTestPlugin(PluginFolder(), "test_text.dll");
    // The "0" is written before ExitProcess, so a crash while the library detaches shows up in the
    // exit code Run checks.
    EXPECT_EQ("0", Run("--exit-loaded").result);
}

TEST_F(LinchpinCallerTest, APluginThatCannotLoadIsReportedInABox) {
    CreateDirectoryA(PluginFolder().c_str(), nullptr);
    hosttest::WriteBrokenPlugin(PluginFolder(), "x.dll");
    hosttest::CopyTestPlugin(PluginFolder(), "test_text.dll");
    // Must exist before Run, which waits for the caller to end while the box holds it up.
    testkit::WindowAnswerer answerer("Lodestow Plugin Error", "OK");
    EXPECT_EQ("0", Run().result);
    ASSERT_EQ(1u, answerer.Count());
    EXPECT_NE(std::string::npos, answerer.Texts()[0].find("x.dll")) << answerer.Texts()[0];
}

}  // namespace
