// sparrow.dll: comma-separated files to Rowkeeper databases. The separator
// is the user's regional list separator, read at every conversion.
#include <windows.h>

#include <string>
#include <vector>

#include "CsvHostReport.h"
#include "CsvWin32Files.h"
#include "RowkeeperConverter.h"
#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

namespace {

// The first byte of the list separator; a comma when none can be read.
std::uint8_t ListSeparator() {
    LCID locale = GetUserDefaultLCID();
    int size = GetLocaleInfoA(locale, LOCALE_SLIST, nullptr, 0);
    if (size <= 0) return ',';
    std::vector<char> text(static_cast<std::size_t>(size) + 1, '\0');
    if (GetLocaleInfoA(locale, LOCALE_SLIST, text.data(), size) <= 0 || text[0] == '\0') return ',';
    return static_cast<std::uint8_t>(text[0]);
}

int ConvertToRowkeeper(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                       ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, ".PDB",
                                         plugin_shell::DatabaseNaming::kBaseNameCut27Csv, message, paths)) {
        return csvcore::kRowkeeperFailed;
    }
    plugin_shell::WriteMessage(message, "");
    csvcore::Win32Files files;
    csvcore::HostProgressReport report(progress);
    std::string text;
    int result = csvcore::ConvertCsvToRowkeeper(files, report, paths.inputPath, paths.outputPath, paths.databaseName,
                                                ListSeparator(), text);
    plugin_shell::WriteMessage(message, text);
    return result;
}

}  // namespace

plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "Rowkeeper Plugin";
    identity.version = "1.02";
    identity.extensions = {".csv"};
    identity.moduleFileName = "sparrow.dll";
    identity.convert = ConvertToRowkeeper;
    return identity;
}
