// A plug-in built on the shell for the shell's own tests. Its options record
// is three bytes: the valid flag and a 16-bit big-endian count of saves.
// Convert reports what the prologue derived and the count it loaded, as
// "input|output|database name|count" in the message buffer.
#include <string>

#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/OptionsFile.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

namespace {

plugin_shell::OptionsRecord LoadCount(unsigned& count) {
    plugin_shell::OptionsRecord record{0, 0, 0};
    plugin_shell::LoadOptionsRecord(record);
    count = (record[1] << 8) | record[2];
    return record;
}

void CountSave() {
    unsigned count = 0;
    plugin_shell::OptionsRecord record = LoadCount(count);
    ++count;
    record[1] = static_cast<std::uint8_t>(count >> 8);
    record[2] = static_cast<std::uint8_t>(count);
    plugin_shell::SaveOptionsRecord(record);
}

int ReportPrologue(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                   ProgressCallback) {
    plugin_shell::ConversionPaths paths;
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, ".PDB",
                                         plugin_shell::DatabaseNaming::kBaseNameCut31, message, paths)) {
        return 1;
    }
    unsigned count = 0;
    LoadCount(count);
    plugin_shell::WriteMessage(message, paths.inputPath + "|" + paths.outputPath + "|" + paths.databaseName + "|" +
                                            std::to_string(count));
    return 0;
}

}  // namespace

plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "Shell Test Plugin";
    identity.version = "0.42";
    identity.extensions = {".csv", ".txt"};
    identity.moduleFileName = "shelltest.dll";
    identity.optionsFileName = "shelltest.opt";
    identity.configure = CountSave;
    identity.convert = ReportPrologue;
    return identity;
}
