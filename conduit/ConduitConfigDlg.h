#pragma once
#include "Dialog.h"

namespace gannet {

// The HotSync action chosen for Lodestow: install the queued files or do
// nothing, and whether that choice is the default for later operations.
class CConduitConfigDlg : public ui::Dialog {
public:
    enum Action { kInstallFiles = 0, kDoNothing = 1 };

    CConduitConfigDlg();

    Action action = kInstallFiles;  // index within the radio group
    bool setAsDefault = false;

protected:
    bool OnInit() override;
    void OnOK() override;
};

}  // namespace gannet
