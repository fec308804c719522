// avocet: CSV files to JFile databases.
#include <windows.h>

#include <cstdio>
#include <string>

#include "CsvHostReport.h"
#include "CsvPluginSteps.h"
#include "CsvSeparator.h"
#include "JFileConverter.h"
#include "JFileOptions.h"
#include "plugins/shell/OptionsFile.h"

namespace {

constexpr int kConfigDialog = 129;
constexpr int kSeparatorEdit = 1000;

// "jf.opt" beside the plug-in; the defaults when it is missing or was not
// saved by the dialog.
csvcore::JFileOptions LoadJFileOptions() {
    // Encoded defaults fill the record before loading. A nonzero result from LoadOptionsRecord
    // skips the decoding, so options keeps the defaults it was constructed with.
    plugin_shell::OptionsRecord record = csvcore::EncodeJFileOptions(csvcore::JFileOptions{});
    csvcore::JFileOptions options;
    if (!plugin_shell::LoadOptionsRecord(record)) csvcore::DecodeJFileOptions(record, options);
    return options;
}

void ShowJFileOptions(HWND dialog) {
    // The single separator character needs its own terminator to become edit text. Loading here
    // makes the dialog show what was last saved.
    const char text[2] = {LoadJFileOptions().separator, '\0'};
    SetDlgItemTextA(dialog, kSeparatorEdit, text);
    // EM_LIMITTEXT restricts typing only; text set by a program, as in the line above, is not cut
    // by it.
    SendDlgItemMessageA(dialog, kSeparatorEdit, EM_LIMITTEXT, 1, 0);
}

void SaveJFileOptions(HWND dialog) {
    // Only text[0] is used. An empty edit leaves it '\0', which goes through UsableSeparator like
    // any other character before it is saved.
    char text[4] = "";
    GetDlgItemTextA(dialog, kSeparatorEdit, text, sizeof text);
    csvcore::JFileOptions options;
    options.separator = csvcore::UsableSeparator(text[0]);
    plugin_shell::OptionsRecord record = csvcore::EncodeJFileOptions(options);
    plugin_shell::SaveOptionsRecord(record);
}

void ConfigureJFile() { csvwin32::RunSettingsDialog({kConfigDialog, ShowJFileOptions, SaveJFileOptions}); }

int ConvertJFile(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                 ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    if (!csvwin32::PrepareCsvConversion(sourceFolder, destinationFolder, fileName, message, paths)) return 1;
    // The info file is looked for in the process's current folder, named
    // after the whole base name.
    const std::string infoName = paths.baseName + ".ifo";
    // Opening the file is only a test for existence; the converter gets the name, not this handle.
    bool withInfo = false;
    if (std::FILE* info = std::fopen(infoName.c_str(), "rb")) {
        std::fclose(info);
        withInfo = true;
    }
    // Read at every conversion, so a separator saved in the dialog applies to the next file
    // without reloading the plug-in.
    const char separator = LoadJFileOptions().separator;
    // The entries follow a command line's argument order and point into paths and infoName, so
    // both must outlive the call.
    const char* args[] = {"jconv.exe", "1", paths.inputPath.c_str(), paths.outputPath.c_str(),
                          paths.databaseName.c_str(), infoName.c_str()};
    csvcore::Win32Files files;
    csvcore::HostProgressReport report(progress);
    // The count decides whether the info file is used: with 5, the sixth entry is present in the
    // array but not counted.
    return csvcore::ConvertCsvToJFile(withInfo ? 6 : 5, args, message, paths.databaseName.c_str(), separator, files,
                                      &report);
}

}  // namespace

plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "JFile Plugin";
    identity.version = "1.01";
    identity.extensions = {".csv"};
    identity.moduleFileName = "avocet.dll";
    identity.optionsFileName = "jf.opt";
    identity.configure = ConfigureJFile;
    identity.convert = ConvertJFile;
    return identity;
}
