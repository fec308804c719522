#pragma once
// The plug-in manager: lists the loaded converter plug-ins and configures,
// removes and installs them. Every change reloads all plug-ins, so the
// program's list is the one shown when the dialog closes.
#include "Dialog.h"

#include <shellapi.h>

class CLSPluginsDlg : public ui::Dialog {
public:
    CLSPluginsDlg();

    // Reloads the plug-ins and fills the list again.
    void RefreshPluginList();

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void OnConfigure();
    void OnRemovePlugin();
    void OnAddPlugin();
    void OnDropFiles(HDROP drop);
    // The plug-in index held by the selected row; -1 when no row is selected.
    int SelectedPluginIndex() const;
};
