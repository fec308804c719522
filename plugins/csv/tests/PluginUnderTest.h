#pragma once
// The Windows tests of avocet, grebe and bittern: a copy of the plug-in in
// a scratch "lsplugins" folder (its options file lands beside it), driven
// through its exports as the plug-in host drives it.
#include <windows.h>

#include <string>
#include <vector>

#include "CsvPluginTestSupport.h"
#include "TempFolder.h"
#include "host/PluginApi.h"

namespace jconvtest {

class PluginUnderTest {
public:
    PluginUnderTest(const testkit::TempFolder& temp, const std::string& fileName)
        : folder_(temp / "lsplugins\\") {
        CreateDirectoryA(folder_.c_str(), nullptr);
        if (CopyFileA((csvtest::ProgramFolder() + fileName).c_str(), (folder_ + fileName).c_str(), FALSE)) {
            module_ = LoadLibraryA((folder_ + fileName).c_str());
        }
    }
    ~PluginUnderTest() {
        if (module_) FreeLibrary(module_);
    }
    PluginUnderTest(const PluginUnderTest&) = delete;
    PluginUnderTest& operator=(const PluginUnderTest&) = delete;

    template <typename Fn>
    Fn Get(const char* name) const {
        return csvtest::PluginExport<Fn>(module_, name);
    }
    HMODULE module() const { return module_; }
    const std::string& folder() const { return folder_; }

    // Convert as the host calls it; the progress calls are kept.
    int Convert(const std::string& source, const std::string& destination, const std::string& fileName,
                std::string& message) {
        char buffer[kPluginMessageSize] = "not cleared";
        progressCalls = 0;
        int result = Get<ConvertFn>("Convert")(source.c_str(), destination.c_str(), fileName.c_str(), buffer,
                                               &CountProgress);
        message = buffer;
        return result;
    }

    static inline int progressCalls = 0;

private:
    static int LS_PLUGIN_CALL CountProgress(int, int, const char*) {
        ++progressCalls;
        return 0;
    }

    std::string folder_;
    HMODULE module_ = nullptr;
};

}  // namespace jconvtest
