// bittern: CSV files to JFile Pro databases, split by the user's regional
// list separator.
#include <windows.h>

#include "CsvHostReport.h"
#include "CsvPluginSteps.h"
#include "JFileProConverter.h"
#include "plugins/shell/PluginShell.h"

namespace {

// The first character of the user's list separator, read at every
// conversion so a change in the regional settings applies to the next one.
char ListSeparator() {
    char separator = ',';
    LCID locale = GetUserDefaultLCID();
    int size = GetLocaleInfoA(locale, LOCALE_SLIST, nullptr, 0);
    if (size <= 0) return separator;
    HLOCAL memory = LocalAlloc(LHND, static_cast<SIZE_T>(size));
    if (!memory) return separator;
    if (char* text = static_cast<char*>(LocalLock(memory))) {
        if (GetLocaleInfoA(locale, LOCALE_SLIST, text, size) > 0 && text[0] != '\0') separator = text[0];
        LocalUnlock(memory);
    }
    LocalFree(memory);
    return separator;
}

int ConvertJFilePro(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                    ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    if (!csvwin32::PrepareCsvConversion(sourceFolder, destinationFolder, fileName, message, paths)) return 1;
    const char* args[] = {"jconv.exe", "1", paths.inputPath.c_str(), paths.outputPath.c_str(),
                          paths.databaseName.c_str()};
    csvcore::Win32Files files;
    csvcore::HostProgressReport report(progress);
    return csvcore::ConvertCsvToJFilePro(5, args, message, paths.databaseName.c_str(), ListSeparator(), files,
                                         &report);
}

}  // namespace

plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "JFilePro Plugin";
    identity.version = "1.01";
    identity.extensions = {".csv"};
    identity.moduleFileName = "bittern.dll";
    identity.convert = ConvertJFilePro;
    return identity;
}
