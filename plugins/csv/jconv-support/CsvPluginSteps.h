#pragma once
// Win32 steps that avocet and grebe (settings dialog) and all three CSV
// plug-ins (Convert prologue) share.
#include <windows.h>

#include "../win32/CsvWin32Files.h"
#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

namespace jconvsupport {

// The prologue: paths and database name from the host's arguments, then
// the message buffer cleared. False, with the reason in `message`, when a
// path does not fit.
inline bool PrepareCsvConversion(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                                 char* message, plugin_shell::ConversionPaths& paths) {
    if (!plugin_shell::PrepareConversion(sourceFolder, destinationFolder, fileName, ".PDB",
                                         plugin_shell::DatabaseNaming::kBaseNameCut31, message, paths)) {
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

inline INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // No exception may unwind into the dialog manager's frames.
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            reinterpret_cast<const SettingsDialog*>(lParam)->show(dialog);
            return TRUE;
        }
        if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            auto* settings = reinterpret_cast<const SettingsDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
            if (LOWORD(wParam) == IDOK && settings) settings->save(dialog);
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
    } catch (...) {
        EndDialog(dialog, IDCANCEL);
    }
    return FALSE;
}

inline void RunSettingsDialog(const SettingsDialog& settings) {
    DialogBoxParamA(plugin_shell::PluginModule(), MAKEINTRESOURCEA(settings.templateId), nullptr, SettingsDialogProc,
                    reinterpret_cast<LPARAM>(&settings));
}

}  // namespace jconvsupport
