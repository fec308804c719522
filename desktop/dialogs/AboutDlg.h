#pragma once
// The About box: program name, version and the product's web address.
#include "Dialog.h"

#include <string>

class CLSAboutDlg : public ui::Dialog {
public:
    CLSAboutDlg();

protected:
    bool OnInit() override;

private:
    std::string version_;
};
