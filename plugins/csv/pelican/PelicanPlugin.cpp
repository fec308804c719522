// pelican.dll: comma-separated files to HanDBase databases.
#include <string>

#include "CsvHostReport.h"
#include "CsvWin32Files.h"
#include "HandBaseConfigDlg.h"
#include "HanDBaseConverter.h"
#include "HandBaseOptionsFile.h"
#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

namespace {

// The converter's 1 (success) becomes 0 and its 0 (failure) becomes 1. The
// message buffer stays as the host handed it unless the conversion fails.
int ConvertToHanDBase(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                      ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    // The cut to 31 affects the database name alone: a base name of 40 letters still gives a file
    // name of 44 characters with ".PDB", while the database takes the first 31 letters.
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, ".PDB",
                                         plugin_shell::DatabaseNaming::kBaseNameCut31, message, paths)) {
        return 1;
    }
    csvcore::Win32Files files;
    csvcore::HostProgressReport report(progress);
    std::string failure;
    // The options are loaded as an argument of this call, so after a failed preparation this
    // function does not read them.
    if (csvcore::ConvertCsvToHanDBase(files, report, paths.inputPath, paths.outputPath, paths.databaseName,
                                      LoadHandBaseOptions(), failure) == 1) {
        return 0;
    }
    plugin_shell::WriteMessage(message, failure);
    return 1;
}

}  // namespace

// Supplies the plugin-specific half of the shell: the strings that the exports report, and the
// configure and convert steps as function pointers.
plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "HandBase Plugin";
    identity.version = "1.11";
    identity.extensions = {".csv"};
    identity.moduleFileName = "pelican.dll";
    identity.optionsFileName = "hb.opt";
    identity.configure = RunHandBaseConfiguration;
    identity.convert = ConvertToHanDBase;
    return identity;
}
