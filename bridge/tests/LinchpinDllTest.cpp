// linchpin.dll through its real exports, loaded as a program outside the
// system loads it, with the test plug-ins in the folder "InstallRoot" names.
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FakeJniEnv.h"
#include "PluginApi.h"
#include "TempFolder.h"
#include "TestPlugins.h"

namespace {

using ConvertExport = int(__cdecl*)(const char*, const char*, const char*, char*, int, ProgressCallback);
using SetPluginDirectoryExport = BOOL(__cdecl*)(const char*);
using JavaExport = jni::Long(LS_JNICALL*)(jni::Env*, jni::Object, jni::String, jni::String, jni::String,
                                          jni::String);

const char* const kPlugins[] = {"test_text.dll", "test_chain.dll", "test_fail.dll", "test_noconvert.dll",
                                "test_bridge.dll"};

// The exports are fetched by number, which MAKEINTRESOURCEA passes in place of a name pointer. The
// step through void* avoids a compiler warning about casting between unlike function types.
template <typename Function>
Function ExportByOrdinal(HMODULE library, WORD ordinal) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

// The progress callback has no parameter for the caller's own data, so its calls are collected in
// a global that the test clears first.
std::vector<std::string> g_progress;

int LS_PLUGIN_CALL RecordProgress(int step, int total, const char* text) {
    g_progress.push_back(std::to_string(step) + "/" + std::to_string(total) + " " + text);
    return true;
}

// The thread's COM state, probed without changing it: "none", "mta" or "sta".
std::string ComState() {
    // Asking for the multithreaded model tells the states apart: S_OK means the thread had none,
    // S_FALSE that it was already in it, and RPC_E_CHANGED_MODE that it is single-threaded. The
    // failed call adds no count, so it returns without CoUninitialize; the other two must be
    // balanced.
    const HRESULT probe = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (probe == RPC_E_CHANGED_MODE) return "sta";
    CoUninitialize();
    return probe == S_OK ? "none" : "mta";
}

// Gives each test a freshly loaded library, its own install root with the five plug-ins, and
// separate source and destination folders.
class LinchpinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value and the plug-in files must be in place before Load, because loading the
        // library already brings the plug-ins in; the unloading test relies on that.
        hosttest::InstallRootValue::Write(root_.Path());
        pluginFolder_ = root_ / "lsplugins\\";
        CreateDirectoryA(pluginFolder_.c_str(), nullptr);
        for (const char* plugin : kPlugins) hosttest::CopyTestPlugin(pluginFolder_, plugin);
        Load();
    }
    void TearDown() override {
        // Runs before the TempFolder members are destroyed, so the plug-in files are no longer
        // held open by the process when their folders go. The handle is null when a test has freed
        // the library itself.
        if (library_) FreeLibrary(library_);
    }
    void Load() {
        library_ = LoadLibraryA((hosttest::ProgramFolder() + "linchpin.dll").c_str());
        // A fatal failure leaves just this function, but SetUp does nothing after it and
        // GoogleTest then skips the test body.
        ASSERT_NE(nullptr, library_);
        convert_ = ExportByOrdinal<ConvertExport>(library_, 1);
        java_ = ExportByOrdinal<JavaExport>(library_, 2);
        setPluginDirectory_ = ExportByOrdinal<SetPluginDirectoryExport>(library_, 3);
        ASSERT_TRUE(convert_ && java_ && setPluginDirectory_);
    }
    // A document of that name in the source folder.
    std::string Document(const std::string& name) {
        testkit::WriteFileBytes(documents_ / name, "text");
        return name;
    }

    // Declared first, so it is constructed before SetUp writes the value and destroyed after the
    // folders.
    hosttest::InstallRootValue restore_;
    testkit::TempFolder root_;
    testkit::TempFolder documents_;
    testkit::TempFolder output_;
    std::string pluginFolder_;
    HMODULE library_ = nullptr;
    ConvertExport convert_ = nullptr;
    JavaExport java_ = nullptr;
    SetPluginDirectoryExport setPluginDirectory_ = nullptr;
};

TEST_F(LinchpinTest, ConvertRunsThePluginChainForTheExtension) {
    const std::string longName = std::string(300, 'n') + ".zzz";
    // The fixed words take 33 and 20 characters and the name 304, so the full message has 357. Cut
    // at 255, it ends after 222 of the n's and fills a 256-byte buffer together with its
    // terminator.
    const std::string longMessage = "Unable to find plugin to convert " + longName + " using extenion .zzz";
    const struct {
        const char* name;
        std::string file;
        bool backslashes;
        int result;
        std::string message;
        const char* database;  // expected in the destination, or null
    } cases[] = {
        {"folders without backslash", "a.txt", false, 0, "", "a.PDB"},
        {"folders with backslash", "b.txt", true, 0, "", "b.PDB"},
        {"unknown extension", "c.zzz", false, 1, "Unable to find plugin to convert c.zzz using extenion .zzz", nullptr},
        {"no extension", "noext", true, 1, "Unable to find plugin to convert noext using extenion ", nullptr},
        {"plug-in without Convert", "d.noc", false, 2,
         "ERROR: unable to find a conversion function in the dll to convert d.noc.", nullptr},
        {"chain through an intermediate", "e.doc", true, 0, "", "e.PDB"},
        {"plug-in failure", "f.bad", false, 3, "conversion failed: f.bad", nullptr},
        {"negative failure", "g.neg", true, -7, "negative result for g.neg", nullptr},
        {"message cut at 255", longName, true, 1, longMessage.substr(0, 255), nullptr},
    };
    for (const auto& c : cases) {
        Document(c.file.size() < 200 ? c.file : "unused.txt");
        std::string source = documents_.Path();
        std::string destination = output_.Path();
        if (!c.backslashes) {
            source.pop_back();
            destination.pop_back();
        }
        const std::string sourceBefore = source, destinationBefore = destination, fileBefore = c.file;
        char message[256];
        // Filled with a visible character, so a success that leaves the buffer untouched cannot
        // pass for an empty message.
        std::memset(message, '#', sizeof message);
        EXPECT_EQ(c.result, convert_(source.c_str(), destination.c_str(), c.file.c_str(), message, 0, nullptr))
            << c.name;
        EXPECT_EQ(c.message, std::string(message)) << c.name;
        if (c.database) EXPECT_TRUE(testkit::FileExists(output_ / c.database)) << c.name;
        // The arguments are const char*, and the library must not append its backslash or cut an
        // extension within the caller's own strings.
        EXPECT_EQ(sourceBefore, source);
        EXPECT_EQ(destinationBefore, destination);
        EXPECT_EQ(fileBefore, c.file);
    }
    // The chain's intermediate is gone; the caller's document stays.
    EXPECT_FALSE(testkit::FileExists(output_ / "e.txt"));
    // Converting "e.doc" goes through "e.txt" in the destination, and cleaning up must remove that
    // step's file without touching the source.
    EXPECT_TRUE(testkit::FileExists(documents_ / "e.doc"));
}

TEST_F(LinchpinTest, ConvertRefusesArgumentsItCannotHold) {
    const std::string folder259(259, 'f');  // a backslash would make it 260
    char message[256];
    EXPECT_EQ(1, convert_(folder259.c_str(), output_.Path().c_str(), "a.txt", message, 0, nullptr));
    // The prefix has 22 characters, so 233 of the folder's 259 fit before the terminator.
    EXPECT_EQ("ERROR: path too long: " + folder259.substr(0, 233), message);
    EXPECT_EQ(1, convert_(nullptr, output_.Path().c_str(), "a.txt", message, 0, nullptr));
    EXPECT_STREQ("ERROR: a folder or the file name to convert is missing.", message);
    EXPECT_EQ(1, convert_(documents_.Path().c_str(), output_.Path().c_str(), nullptr, message, 0, nullptr));
    // Without a message buffer the conversion still runs.
    EXPECT_EQ(0, convert_(documents_.Path().c_str(), output_.Path().c_str(), Document("h.txt").c_str(), nullptr, 0,
                          nullptr));
    EXPECT_TRUE(testkit::FileExists(output_ / "h.PDB"));
}

TEST_F(LinchpinTest, ConvertHandsTheCallersProgressOn) {
    g_progress.clear();
    char message[256];
    EXPECT_EQ(0, convert_(documents_.Path().c_str(), output_.Path().c_str(), Document("p.slow").c_str(), message, 0,
                          RecordProgress));
    // The plug-in for ".slow" reports -1 of 1 on entry and 1 of 1 at the end; both must arrive
    // unchanged and in that order.
    EXPECT_EQ((std::vector<std::string>{"-1/1 p.slow", "1/1 p.slow"}), g_progress);
}

TEST_F(LinchpinTest, SetPluginDirectoryReplacesTheList) {
    testkit::TempFolder onlyFail;
    hosttest::CopyTestPlugin(onlyFail.Path(), "test_fail.dll");
    const std::string folder = onlyFail.Path();
    // FALSE is the answer expected for a valid folder as well as for null, so the effect is shown
    // through the conversions that follow.
    EXPECT_FALSE(setPluginDirectory_(folder.c_str()));
    EXPECT_EQ(onlyFail.Path(), folder);
    char message[256];
    // ".txt" worked with the installed plug-ins but finds none now, while ".bad" below reaches the
    // one plug-in in the new folder and returns its 3. Together they show that the list is
    // replaced, not extended.
    EXPECT_EQ(1, convert_(documents_.Path().c_str(), output_.Path().c_str(), Document("a.txt").c_str(), message, 0,
                          nullptr));
    EXPECT_EQ(3, convert_(documents_.Path().c_str(), output_.Path().c_str(), Document("a.bad").c_str(), message, 0,
                          nullptr));
    // Null goes back to the installed folder.
    EXPECT_FALSE(setPluginDirectory_(nullptr));
    EXPECT_EQ(0, convert_(documents_.Path().c_str(), output_.Path().c_str(), "a.txt", message, 0, nullptr));
}

TEST_F(LinchpinTest, JavaEntryReturnsConvertsResultWidened) {
    const struct {
        const char* file;
        // The int result must keep its sign in 64 bits: -7 stays -7 and does not become
        // 4294967289.
        jni::Long result;
    } cases[] = {{"j.txt", 0}, {"j.zzz", 1}, {"j.noc", 2}, {"j.neg", -7}};
    for (const auto& c : cases) {
        Document(c.file);
        jnitest::FakeString source{documents_.Path()}, destination{output_.Path()}, file{c.file}, unused{"unused"};
        // A new environment for each case, so its call list starts empty.
        jnitest::FakeEnv env;
        EXPECT_EQ(c.result, java_(&env, nullptr, AsString(source), AsString(destination), AsString(file),
                                  AsString(unused)))
            << c.file;
        EXPECT_FALSE(env.isCopyAsked);
        // All four strings are fetched in argument order before the first is released, and
        // releases follow the same order. This holds for failed conversions too, and for the
        // fourth string, whose text does not affect the result.
        EXPECT_EQ((std::vector<std::string>{"get " + source.modifiedUtf8, "get " + destination.modifiedUtf8,
                                            "get " + file.modifiedUtf8, "get unused",
                                            "release " + source.modifiedUtf8, "release " + destination.modifiedUtf8,
                                            "release " + file.modifiedUtf8, "release unused"}),
                  env.calls)
            << c.file;
    }
    EXPECT_TRUE(testkit::FileExists(output_ / "j.PDB"));
}

TEST_F(LinchpinTest, JavaEntryLeavesTheCallingThreadsComAsItWas) {
    Document("k.txt");
    for (const char* before : {"none", "sta", "mta"}) {
        std::string during, after;
        // COM state belongs to a thread, so each starting state gets a new thread, and the results
        // are read after the join.
        std::thread caller([&] {
            if (std::string(before) == "sta") CoInitialize(nullptr);
            if (std::string(before) == "mta") CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            jnitest::FakeString source{documents_.Path()}, destination{output_.Path()}, file{"k.txt"}, unused{"x"};
            jnitest::FakeEnv env;
            EXPECT_EQ(0, java_(&env, nullptr, AsString(source), AsString(destination), AsString(file),
                               AsString(unused)));
            // Probed before the thread undoes its own initialisation, which would hide a count the
            // entry had taken away.
            after = ComState();
            if (std::string(before) != "none") CoUninitialize();
        });
        caller.join();
        EXPECT_EQ(before, after);
    }
}

TEST_F(LinchpinTest, SetPluginDirectoryNeverTearsDownTheCallersCom) {
    for (const char* before : {"sta", "mta"}) {
        std::string after, afterOneUninitialise;
        std::thread caller([&] {
            if (std::string(before) == "sta") CoInitialize(nullptr);
            else CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            setPluginDirectory_(nullptr);
            after = ComState();
            CoUninitialize();
            // One CoUninitialize must bring the thread back to "none". If the library had left an
            // extra count, the state would still be the one in before.
            afterOneUninitialise = ComState();
        });
        caller.join();
        EXPECT_EQ(before, after);
        EXPECT_EQ("none", afterOneUninitialise) << before << ": its count is balanced";
    }
}

TEST_F(LinchpinTest, UnloadingTheLibraryFreesThePlugins) {
    // Without this check the last one would also pass if the plug-in had never been loaded.
    ASSERT_NE(nullptr, GetModuleHandleA("test_text.dll"));
    FreeLibrary(library_);
    // Keeps TearDown from freeing the library a second time.
    library_ = nullptr;
    EXPECT_EQ(nullptr, GetModuleHandleA("test_text.dll"));
}

TEST_F(LinchpinTest, ConversionsFromManyThreadsRunOneAtATime) {
    Document("t.slow");
    // The plug-in replaces the value only with a higher one, so a figure left by an earlier test
    // has to be deleted first.
    SetEnvironmentVariableA("LS_TEST_BRIDGE_MAX_AT_ONCE", nullptr);
    std::vector<std::thread> callers;
    // Four threads with three rounds through both entries make 24 conversions, each sleeping 20 ms
    // inside the plug-in, which gives overlaps ample time to show.
    for (int thread = 0; thread < 4; ++thread) {
        callers.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                char message[256];
                EXPECT_EQ(0, convert_(documents_.Path().c_str(), output_.Path().c_str(), "t.slow", message, 0,
                                      nullptr));
                jnitest::FakeString source{documents_.Path()}, destination{output_.Path()}, file{"t.slow"},
                    unused{"x"};
                jnitest::FakeEnv env;
                EXPECT_EQ(0, java_(&env, nullptr, AsString(source), AsString(destination), AsString(file),
                                   AsString(unused)));
            }
        });
    }
    // Replaces the plug-in list while conversions are running. A reload resets the plug-in's own
    // counter, which is why the maximum is kept in the environment.
    callers.emplace_back([&] {
        for (int i = 0; i < 3; ++i) setPluginDirectory_(nullptr);
    });
    for (std::thread& caller : callers) caller.join();
    char maxAtOnce[16] = {};
    GetEnvironmentVariableA("LS_TEST_BRIDGE_MAX_AT_ONCE", maxAtOnce, sizeof maxAtOnce);
    // Two conversions inside at once would have recorded "2"; an empty text would mean that none
    // got there.
    EXPECT_STREQ("1", maxAtOnce);
}

}  // namespace
