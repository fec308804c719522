/*
 * Copies the public fields into the controls when the dialog opens and back on OK, so a cancelled
 * dialog leaves them as the caller set them.
 */
#include "ConduitConfigDlg.h"

#include "resource.h"

namespace gannet {

CConduitConfigDlg::CConduitConfigDlg() : ui::Dialog(IDD_CONDUIT_CONFIG) {}

bool CConduitConfigDlg::OnInit() {
    CheckRadioButton(Handle(), IDC_ACTION_INSTALL, IDC_ACTION_NOTHING,
                     action == kDoNothing ? IDC_ACTION_NOTHING : IDC_ACTION_INSTALL);
    SetChecked(IDC_SET_AS_DEFAULT, setAsDefault);
    return true;
}

void CConduitConfigDlg::OnOK() {
    action = CheckedOf(IDC_ACTION_NOTHING) ? kDoNothing : kInstallFiles;
    setAsDefault = CheckedOf(IDC_SET_AS_DEFAULT);
    EndDialog(IDOK);
}

}  // namespace gannet
