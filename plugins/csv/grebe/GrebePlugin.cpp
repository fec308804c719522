// grebe: CSV files to MobileDB databases.
#include <windows.h>

#include <string>

#include "CsvHostReport.h"
#include "CsvPluginSteps.h"
#include "CsvSeparator.h"
#include "MobileDbConverter.h"
#include "MobileDbOptions.h"
#include "plugins/shell/OptionsFile.h"

namespace {

// These numbers must match the dialog template and its controls in the plug-in's resources.
constexpr int kConfigDialog = 129;
constexpr int kSeparatorEdit = 1000;
constexpr int kWidthsEdit = 1001;

// "mdb.opt" beside the plug-in; the defaults when it is missing or was not
// saved by the dialog.
csvcore::MobileDbOptions LoadMobileDbOptions() {
    plugin_shell::OptionsRecord record = csvcore::EncodeMobileDbOptions(csvcore::MobileDbOptions{});
    csvcore::MobileDbOptions options;
    // The record is decoded only when the load result tests false; otherwise the options keep the
    // defaults they were constructed with.
    if (!plugin_shell::LoadOptionsRecord(record)) csvcore::DecodeMobileDbOptions(record, options);
    return options;
}

void ShowMobileDbOptions(HWND dialog) {
    csvcore::MobileDbOptions options = LoadMobileDbOptions();
    // The control takes a terminated string, so the single character gets its own NUL.
    const char separator[2] = {options.separator, '\0'};
    SetDlgItemTextA(dialog, kSeparatorEdit, separator);
    SetDlgItemTextA(dialog, kWidthsEdit, options.widths.c_str());
    // The limits hold for what the user types: one separator character, and as many width
    // characters as the buffer in SaveMobileDbOptions can take besides its terminator.
    SendDlgItemMessageA(dialog, kSeparatorEdit, EM_LIMITTEXT, 1, 0);
    SendDlgItemMessageA(dialog, kWidthsEdit, EM_LIMITTEXT, csvcore::kMobileDbWidthsChars, 0);
}

void SaveMobileDbOptions(HWND dialog) {
    char separator[4] = "";
    char widths[csvcore::kMobileDbWidthsChars + 1] = "";
    GetDlgItemTextA(dialog, kSeparatorEdit, separator, sizeof separator);
    GetDlgItemTextA(dialog, kWidthsEdit, widths, sizeof widths);
    csvcore::MobileDbOptions options;
    // An emptied box leaves NUL as the first character, which UsableSeparator receives like any
    // other.
    options.separator = csvcore::UsableSeparator(separator[0]);
    options.widths = widths[0] != '\0' ? widths : "80";
    plugin_shell::OptionsRecord record = csvcore::EncodeMobileDbOptions(options);
    plugin_shell::SaveOptionsRecord(record);
}

void ConfigureMobileDb() {
    csvwin32::RunSettingsDialog({kConfigDialog, ShowMobileDbOptions, SaveMobileDbOptions});
}

// Returns 0 for success, with the reason for a failure in `message`. The settings are loaded anew
// for each conversion, so a change made in the dialog counts from the next one on.
int ConvertMobileDb(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                    ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    if (!csvwin32::PrepareCsvConversion(sourceFolder, destinationFolder, fileName, message, paths)) return 1;
    const csvcore::MobileDbOptions options = LoadMobileDbOptions();
    const std::string separator(1, options.separator);
    // The array only borrows these texts, so `paths`, `options` and `separator` must live until
    // the core returns.
    const char* args[] = {"mdbconv.exe", paths.inputPath.c_str(), paths.outputPath.c_str(),
                          paths.databaseName.c_str(), options.widths.c_str(), separator.c_str()};
    csvcore::Win32Files files;
    csvcore::HostProgressReport report(progress);
    return csvcore::ConvertCsvToMobileDb(6, args, message, files, &report);
}

}  // namespace

// Gives the plug-in shell its names and the two functions to call. The load and save calls above
// pass no path, so the options file is named only here.
plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "MobileDB Plugin";
    identity.version = "1.01";
    identity.extensions = {".csv"};
    identity.moduleFileName = "grebe.dll";
    identity.optionsFileName = "mdb.opt";
    identity.configure = ConfigureMobileDb;
    identity.convert = ConvertMobileDb;
    return identity;
}
