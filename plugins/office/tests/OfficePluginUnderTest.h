#pragma once
// An Office plug-in copied into a scratch "lsplugins" folder (its options
// file lands beside it) and driven through its exports as the host drives
// it, with the stand-in server registered. The progress calls go into the
// stand-in's trace, so one list shows both in order.
#include <windows.h>

#include <string>
#include <vector>

#include "OfficeSimRegistration.h"
#include "TempFolder.h"
#include "host/PluginApi.h"

namespace officetest {

class OfficePluginUnderTest {
public:
    OfficePluginUnderTest(const testkit::TempFolder& temp, const std::string& fileName);
    ~OfficePluginUnderTest();
    OfficePluginUnderTest(const OfficePluginUnderTest&) = delete;
    OfficePluginUnderTest& operator=(const OfficePluginUnderTest&) = delete;

    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module() const { return module_; }
    const std::string& folder() const { return folder_; }

    // Convert as the host calls it, progress written into the trace of the
    // scenario folder.
    int Convert(const std::string& source, const std::string& destination, const std::string& fileName,
                std::string& message);

private:
    std::string folder_;
    HMODULE module_ = nullptr;
};

// The progress function the tests hand to Convert: "progress STEP/TOTAL
// TEXT" into the trace of the folder set here.
void SetProgressTraceFolder(const std::string& scenarioFolder);
int LS_PLUGIN_CALL TraceProgress(int step, int total, const char* text);

// Names of the files in a folder (with its trailing backslash), sorted.
std::vector<std::string> FilesIn(const std::string& folder);

}  // namespace officetest
