// grebe: CSV files to MobileDB databases.
#include <windows.h>

#include <string>

#include "CallbackProgress.h"
#include "MobileDbConverter.h"
#include "MobileDbOptions.h"
#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/OptionsFile.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

namespace {

constexpr int kConfigDialog = 129;
constexpr int kSeparatorEdit = 1000;
constexpr int kWidthsEdit = 1001;

// "mdb.opt" beside the plug-in; the defaults when it is missing or was not
// saved by the dialog.
csvcore::MobileDbOptions LoadMobileDbOptions() {
    plugin_shell::OptionsRecord record = csvcore::EncodeMobileDbOptions(csvcore::MobileDbOptions{});
    csvcore::MobileDbOptions options;
    if (!plugin_shell::LoadOptionsRecord(record)) csvcore::DecodeMobileDbOptions(record, options);
    return options;
}

INT_PTR CALLBACK MobileDbConfigDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    try {
        if (message == WM_INITDIALOG) {
            csvcore::MobileDbOptions options = LoadMobileDbOptions();
            const char separator[2] = {options.separator, '\0'};
            SetDlgItemTextA(dialog, kSeparatorEdit, separator);
            SetDlgItemTextA(dialog, kWidthsEdit, options.widths.c_str());
            SendDlgItemMessageA(dialog, kSeparatorEdit, EM_LIMITTEXT, 1, 0);
            SendDlgItemMessageA(dialog, kWidthsEdit, EM_LIMITTEXT, csvcore::kMobileDbWidthsChars, 0);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            char separator[4] = "";
            char widths[csvcore::kMobileDbWidthsChars + 1] = "";
            GetDlgItemTextA(dialog, kSeparatorEdit, separator, sizeof separator);
            GetDlgItemTextA(dialog, kWidthsEdit, widths, sizeof widths);
            csvcore::MobileDbOptions options;
            options.separator = separator[0] != '\0' ? separator[0] : ',';
            options.widths = widths[0] != '\0' ? widths : "80";
            plugin_shell::OptionsRecord record = csvcore::EncodeMobileDbOptions(options);
            plugin_shell::SaveOptionsRecord(record);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
    } catch (...) {
        EndDialog(dialog, IDCANCEL);
    }
    return FALSE;
}

void ConfigureMobileDb() {
    DialogBoxParamA(plugin_shell::PluginModule(), MAKEINTRESOURCEA(kConfigDialog), nullptr, MobileDbConfigDialog, 0);
}

int ConvertMobileDb(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                    ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, ".PDB",
                                         plugin_shell::DatabaseNaming::kBaseNameCut31, message, paths)) {
        return 1;
    }
    plugin_shell::WriteMessage(message, "");
    const csvcore::MobileDbOptions options = LoadMobileDbOptions();
    const std::string separator(1, options.separator);
    const char* args[] = {"mdbconv.exe", paths.inputPath.c_str(), paths.outputPath.c_str(),
                          paths.databaseName.c_str(), options.widths.c_str(), separator.c_str()};
    csvcore::StdioHostFiles files;
    jconvsupport::CallbackProgress callback(progress);
    return csvcore::ConvertCsvToMobileDb(6, args, message, files, &callback);
}

}  // namespace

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
