#pragma once
// Property sheets: a modal window of tabbed pages, each page a Dialog made
// from its own template. Pages share the dialogs' dispatch; the sheet
// tells them when they are shown, left and applied.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "Dialog.h"

// The headers map this name to PropertySheetA; the class below takes it,
// and its code calls PropertySheetA by that name.
#undef PropertySheet

namespace ui {

class PropertySheet;

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(int templateId) : Dialog(templateId) {}

protected:
    // The page is about to be shown.
    virtual void OnSetActive() {}
    // The page is being left, or OK was pressed on it; false keeps it.
    virtual bool OnKillActive() { return true; }
    // OK was pressed; every page made so far is told, after the current
    // page was left.
    virtual void OnApply() {}

    // Pages that handle notifications of their own controls pass the rest
    // on to this one.
    bool OnNotify(int id, NMHDR* header, LRESULT& result) override;
    // The sheet owns OK and Cancel; a page never ends itself.
    void OnOK() override {}
    void OnCancel() override {}

private:
    friend class PropertySheet;
    PropertySheet* sheet_ = nullptr;
};

class PropertySheet {
public:
    PropertySheet(std::string caption, int startPage);
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    // Pages appear in the order added; they must outlive DoModal.
    void AddPage(PropertyPage& page);
    // Sets or clears PSH_ flags of the sheet's header.
    void SetHeaderFlag(DWORD flag, bool set);

    // Runs the sheet modally, without an owner unless one is given: IDOK
    // when it was closed with OK, IDCANCEL otherwise, -1 when it could not
    // be made.
    INT_PTR DoModal(HWND owner = nullptr);

private:
    friend class PropertyPage;

    std::string caption_;
    int startPage_;
    DWORD flags_ = PSH_PROPSHEETPAGE;
    std::vector<PropertyPage*> pages_;
    bool applied_ = false;
};

}  // namespace ui
