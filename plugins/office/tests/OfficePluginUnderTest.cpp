/*
 * Loads a copied plug-in DLL and calls it through its exports. Convert looks the export up on each
 * call and hands it TraceProgress, which appends to the folder in g_progressFolder, so
 * SetProgressTraceFolder has to run before a conversion that reports progress.
 */
#include "OfficePluginUnderTest.h"

#include <algorithm>

namespace officetest {

namespace {
// The callback's signature has no context argument, so the folder reaches it through this global.
std::string g_progressFolder;
}

OfficePluginUnderTest::OfficePluginUnderTest(const testkit::TempFolder& temp, const std::string& fileName)
    : folder_(temp / "lsplugins\\") {
    CreateDirectoryA(folder_.c_str(), nullptr);
    // A failed copy or load leaves module_ null without reporting it; check module() before using
    // an export.
    if (CopyFileA((ProgramFolder() + fileName).c_str(), (folder_ + fileName).c_str(), FALSE))
        module_ = LoadLibraryA((folder_ + fileName).c_str());
}

OfficePluginUnderTest::~OfficePluginUnderTest() {
    if (module_) FreeLibrary(module_);
}

int OfficePluginUnderTest::Convert(const std::string& source, const std::string& destination,
                                   const std::string& fileName, std::string& message) {
    char buffer[kPluginMessageSize] = "";
    int result = Get<ConvertFn>("Convert")(source.c_str(), destination.c_str(), fileName.c_str(), buffer,
                                           &TraceProgress);
    message = buffer;
    return result;
}

void SetProgressTraceFolder(const std::string& scenarioFolder) { g_progressFolder = scenarioFolder; }

int LS_PLUGIN_CALL TraceProgress(int step, int total, const char* text) {
    AppendTrace(g_progressFolder, "progress " + std::to_string(step) + "/" + std::to_string(total) + " " + text);
    return 0;
}

std::vector<std::string> FilesIn(const std::string& folder) { return testkit::NamesIn(folder); }

}  // namespace officetest
