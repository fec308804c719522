// tamarack's identity on the converter plug-in shell: its extensions follow
// the settings, read again at every export call.
#include "ConfigSheet.h"
#include "ConversionSettings.h"
#include "RunEngineConversion.h"
#include "SettingsRegistry.h"
#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

namespace {

// The sheet has no owner window: the host does not hand the plug-in one.
void ShowConfiguration() {
    // Done before the sheet is built and shown, so the plug-in's own module is already set by
    // then.
    ui::SetResourceModule(plugin_shell::PluginModule());
    tamarack::CPSConfigure sheet;
    tamarack::ConversionSettings settings;
    tamarack::LoadSettings(settings);
    sheet.LoadFromSettings(settings);
    // Leaving the sheet any other way saves nothing.
    if (sheet.DoModal() != IDOK) return;
    // Stores over the settings loaded above rather than into a fresh object, because a link depth
    // left empty keeps the value already there.
    sheet.StoreToSettings(settings);
    tamarack::SaveSettings(settings);
}

// Prepares the paths first and returns 1 if that fails, without starting the engine. Otherwise the
// result is that of RunEngineConversion, 0 for success.
int ConvertWithEngine(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                      ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, ".PDB",
                                         plugin_shell::DatabaseNaming::kBaseNameCut31, message, paths))
        return 1;
    // Empties the message before the engine runs; the outcome text is written only at the end.
    plugin_shell::WriteMessage(message, "");
    return tamarack::RunEngineConversion(paths.inputPath, paths.outputPath, paths.baseName, message, progress);
}

}  // namespace

// Builds the identity anew from the registry, so a change saved in the sheet shows in the
// extensions at the next call.
plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    tamarack::ConversionSettings settings;
    tamarack::LoadSettings(settings);
    PluginIdentity identity;
    identity.name = "Leafton(TM) Plug-in";
    identity.version = "1.10";
    // This assignment replaces the whole list, so it has to come before ".txt" is appended.
    if (settings.htmlFiles) identity.extensions = {".htm", ".html"};
    if (settings.textFiles) identity.extensions.push_back(".txt");
    identity.moduleFileName = "tamarack.dll";
    identity.configure = &ShowConfiguration;
    identity.convert = &ConvertWithEngine;
    return identity;
}
