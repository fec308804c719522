#pragma once
// The About box: program name, version and the product's web address.
#include "Dialog.h"

#include <string>

class CLSAboutDlg : public ui::Dialog {
public:
    CLSAboutDlg();

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    std::string version_;
};
