// sparrow.dll: comma-separated files to Rowkeeper databases. The separator
// is the user's regional list separator, read at every conversion.
#include <windows.h>

#include <string>
#include <vector>

#include "CsvHostReport.h"
#include "CsvPluginSteps.h"
#include "RowkeeperConverter.h"

namespace {

// The first byte of the list separator; a comma when none can be read.
std::uint8_t ListSeparator() {
    LCID locale = GetUserDefaultLCID();
    // With a size of 0 the call only returns the length needed, terminator included, or 0 when it
    // fails.
    int size = GetLocaleInfoA(locale, LOCALE_SLIST, nullptr, 0);
    if (size <= 0) return ',';
    // The extra zero byte stays behind whatever the second call writes, as that call is told the
    // smaller size.
    std::vector<char> text(static_cast<std::size_t>(size) + 1, '\0');
    // The second call is checked as well, because the setting can change between the two. An empty
    // separator also falls back to the comma.
    if (GetLocaleInfoA(locale, LOCALE_SLIST, text.data(), size) <= 0 || text[0] == '\0') return ',';
    return static_cast<std::uint8_t>(text[0]);
}

int ConvertToRowkeeper(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                       ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    if (!csvwin32::PrepareCsvConversion(sourceFolder, destinationFolder, fileName, message, paths,
                                        plugin_shell::DatabaseNaming::kBaseNameCut27Csv)) {
        return csvcore::kRowkeeperFailed;
    }
    csvcore::Win32Files files;
    csvcore::HostProgressReport report(progress);
    std::string text;
    int result = csvcore::ConvertCsvToRowkeeper(files, report, paths.inputPath, paths.outputPath, paths.databaseName,
                                                ListSeparator(), text);
    // Runs on success as well as on failure, so a successful conversion with no text empties a
    // message buffer that held something before.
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
    // No configure step or options file name is set, as the separator comes from Windows.
    identity.convert = ConvertToRowkeeper;
    return identity;
}
