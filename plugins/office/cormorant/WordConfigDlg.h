#pragma once
// The configuration dialog: the output format of the intermediate file,
// kept in "word.opt".
#include <string>

#include "ui/Dialog.h"

class CWordConfigDlg final : public ui::Dialog {
public:
    CWordConfigDlg();

private:
    bool OnInit() override;
    void OnOK() override;

    std::string format_;  // the combo box's text
};

void RunWordConfiguration();
