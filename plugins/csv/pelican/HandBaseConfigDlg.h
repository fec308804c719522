#pragma once
// The configuration dialog: the separator and whether the first row of a
// file holds the field names, kept in "hb.opt".
class CHandBaseConfigDlg {
public:
    // Modal; returns when the user closes the dialog.
    void DoModal();
};

void RunHandBaseConfiguration();
