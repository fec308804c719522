#pragma once
// Steps the avocet, grebe and bittern tests share.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "PluginUnderTest.h"
#include "TempFolder.h"
#include "WindowDriver.h"

namespace jconvtest {

// The identity exports every CSV plug-in answers the same way.
inline void ExpectCsvIdentity(const PluginUnderTest& plugin, const char* name, bool configurable) {
    char buffer[kPluginVersionSize] = "";
    EXPECT_STREQ(plugin.Get<GetPluginNameFn>("GetPluginName")(buffer), name);
    EXPECT_STREQ(plugin.Get<GetPluginVersionFn>("GetPluginVersion")(buffer), "1.01");
    auto canConvert = plugin.Get<CanConvertFn>("CanConvert");
    ASSERT_NE(canConvert, nullptr);
    for (const char* yes : {".csv", ".CsV"}) EXPECT_EQ(canConvert(yes) & 0xFF, 1) << yes;
    for (const char* no : {"csv", ".csv ", "", ".txt"}) EXPECT_EQ(canConvert(no) & 0xFF, 0) << no;
    StringArray* list = plugin.Get<GetConversionListFn>("GetConversionList")();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 1);
    EXPECT_STREQ(list->GetAt(0), ".csv");
    delete list;
    EXPECT_EQ(plugin.Get<GetConversionListStrFn>("GetConversionListStr"), nullptr);
    EXPECT_EQ(plugin.Get<ConfigureFn>("Configure") != nullptr, configurable);
}

// Runs Configure while another thread fills the dialog's edit controls and
// presses a button; false when the dialog did not show.
template <typename Fill>
bool RunConfigure(const PluginUnderTest& plugin, const char* title, const char* button, Fill fill) {
    bool shown = false;
    std::thread driver([&] {
        HWND dialog = testkit::WaitForWindow(title);
        if (!dialog) return;
        shown = true;
        fill(dialog);
        testkit::PressButton(dialog, button);
    });
    plugin.Get<ConfigureFn>("Configure")();
    driver.join();
    return shown;
}

// A file's bytes, the file removed.
inline std::string TakeFile(const std::string& path) {
    std::string bytes = testkit::ReadFileBytes(path);
    DeleteFileA(path.c_str());
    return bytes;
}

inline std::string EditText(HWND dialog, int id) {
    char text[300] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// A source and a destination folder under `temp`, and `temp` as the current
// folder, where avocet keeps "jconv.err" and looks for ".ifo" files.
struct ConversionFolders {
    explicit ConversionFolders(const testkit::TempFolder& temp)
        : source(temp / "src\\"), destination(temp / "dst\\"), current(temp.Path()) {
        CreateDirectoryA(source.c_str(), nullptr);
        CreateDirectoryA(destination.c_str(), nullptr);
        char previous[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, previous);
        previousFolder = previous;
        SetCurrentDirectoryA(current.c_str());
    }
    ~ConversionFolders() { SetCurrentDirectoryA(previousFolder.c_str()); }
    std::string source, destination, current, previousFolder;
};

}  // namespace jconvtest
