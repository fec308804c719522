#pragma once
// Edits one handheld user's translation mode. The caller saves the
// preferences afterwards, whatever the dialog returned.
#include "Dialog.h"
#include "Prefs.h"

class CLSPrefsDlg : public ui::Dialog {
public:
    explicit CLSPrefsDlg(HWND parent = nullptr);
    // The preferences to edit, not owned; set before DoModal.
    void SetPrefs(CLSPrefs* prefs) { prefs_ = prefs; }

protected:
    bool OnInit() override;
    void OnOK() override;

private:
    CLSPrefs* prefs_ = nullptr;
};
