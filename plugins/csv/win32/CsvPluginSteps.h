#pragma once
// Win32 steps that the CSV plug-ins share: the settings dialog (avocet,
// grebe, pelican) and the Convert prologue (avocet, grebe, bittern,
// sparrow).
#include <windows.h>

#include "CsvWin32Files.h"
#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"
#include "ui/Dialog.h"

namespace csvwin32 {

// The prologue: paths and database name from the host's arguments, then
// the message buffer cleared. False, with the reason in `message`, when a
// path does not fit.
inline bool PrepareCsvConversion(
    const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
    plugin_shell::ConversionPaths& paths,
    plugin_shell::DatabaseNaming naming = plugin_shell::DatabaseNaming::kBaseNameCut31) {
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, ".PDB", naming, message, paths)) {
        return false;
    }
    plugin_shell::WriteMessage(message, "");
    return true;
}

// A modal settings dialog from the plug-in's own resources: `show` fills
// the controls from the saved settings, `save` stores what the user entered
// when OK is pressed. Cancel saves nothing.
struct SettingsDialog {
    int templateId;
    void (*show)(HWND dialog);
    void (*save)(HWND dialog);
};

class SettingsDialogWindow final : public ui::Dialog {
public:
    explicit SettingsDialogWindow(const SettingsDialog& settings)
        : ui::Dialog(settings.templateId), settings_(settings) {}

private:
    bool OnInit() override {
        settings_.show(Handle());
        return true;
    }
    void OnOK() override {
        // Settings that could not be gathered close the dialog as Cancel.
        try {
            settings_.save(Handle());
        } catch (...) {
            EndDialog(IDCANCEL);
            return;
        }
        EndDialog(IDOK);
    }

    const SettingsDialog& settings_;
};

inline void RunSettingsDialog(const SettingsDialog& settings, HWND parent = nullptr) {
    ui::SetResourceModule(plugin_shell::PluginModule());
    SettingsDialogWindow(settings).DoModal(parent);
}

}  // namespace csvwin32
