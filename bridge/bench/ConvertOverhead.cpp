// Run by hand under Wine: 1,000 conversions of a small text file through
// linchpin's Convert and its Java entry, beside the same conversions run
// straight through the host library (the anchor).
//   linchpin_convert_overhead PLUGIN_FOLDER WORK_FOLDER
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "../tests/FakeJniEnv.h"
#include "PluginExports.h"
#include "PluginHost.h"

namespace {

constexpr int kRounds = 1000;

using ConvertExport = int(__cdecl*)(const char*, const char*, const char*, char*, int, ProgressCallback);
using JavaExport = jni::Long(LS_JNICALL*)(jni::Env*, jni::Object, jni::String, jni::String, jni::String,
                                          jni::String);
using SetPluginDirectoryExport = BOOL(__cdecl*)(const char*);

int LS_PLUGIN_CALL NoProgress(int, int, const char*) { return true; }

// Wall time in seconds for kRounds calls of body, on a clock that does not jump when the system
// time is set.
template <typename Body>
double Seconds(Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string plugins = argv[1];
    // The host library is called directly below, without Convert's folder preparation, so the
    // backslash has to be there already.
    const std::string work = std::string(argv[2]) + "\\";
    FILE* document = std::fopen((work + "a.txt").c_str(), "wb");
    std::fputs("a small document", document);
    std::fclose(document);

    LoadPlugins(plugins.c_str(), false);
    const double anchor = Seconds([&] {
        char message[256];
        // The plug-in and its export are looked up in every round, as Convert does, so the
        // difference measured is not the lookup.
        HMODULE plugin = FindPluginForExtension(".txt");
        RunConversion(PluginExport<ConvertFn>(plugin, "Convert"), work.c_str(), work.c_str(), "a.txt", message,
                      NoProgress);
    });
    UnloadPlugins();

    // Loading the library already loads the installed plug-ins; setFolder below replaces them with
    // the folder under test.
    HMODULE library = LoadLibraryA("linchpin.dll");
    // The exports are fetched by ordinal: 1 is Convert, 2 the Java entry and 3 SetPluginDirectory.
    // The casts must match their signatures and calling conventions.
    auto setFolder = reinterpret_cast<SetPluginDirectoryExport>(GetProcAddress(library, MAKEINTRESOURCEA(3)));
    auto convert = reinterpret_cast<ConvertExport>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
    auto java = reinterpret_cast<JavaExport>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
    setFolder(plugins.c_str());
    const double throughConvert = Seconds([&] {
        char message[256];
        convert(work.c_str(), work.c_str(), "a.txt", message, 0, nullptr);
    });
    jnitest::FakeString source{work}, destination{work}, file{"a.txt"}, unused{"x"};
    const double throughJava = Seconds([&] {
        // A new environment for each round keeps its call log from growing across rounds; building
        // it is part of the Java time.
        jnitest::FakeEnv env;
        java(&env, nullptr, jnitest::AsString(source), jnitest::AsString(destination), jnitest::AsString(file),
             jnitest::AsString(unused));
    });
    // Convert is compared with the host and the Java entry with Convert: times of 2.0, 2.2 and 3.3
    // s would print 1.10x and 1.50x.
    std::printf("%d conversions: host %.3f s, Convert %.3f s (%.2fx), Java entry %.3f s (%.2fx of Convert)\n",
                kRounds, anchor, throughConvert, throughConvert / anchor, throughJava, throughJava / throughConvert);
    FreeLibrary(library);
    return 0;
}
