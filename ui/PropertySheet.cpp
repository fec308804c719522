/*
 * Shows a set of Dialog pages in one modal property sheet. DoModal describes each page to the
 * common controls with its object's address, PageProcedure links window and object, and the
 * sheet's notifications arrive in OnNotify, which calls the page's handlers. Pages share applied_
 * through their sheet_ pointer, and DoModal turns it into its result.
 */
#include "PropertySheet.h"

#include <utility>

namespace ui {

bool PropertyPage::OnNotify(int, NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case PSN_SETACTIVE:
        OnSetActive();
        result = 0;
        return true;
    case PSN_KILLACTIVE:
        // The answer is turned round: TRUE here keeps the page in front, so a false from
        // OnKillActive stops the change.
        result = OnKillActive() ? FALSE : TRUE;
        return true;
    case PSN_APPLY:
        if (sheet_) sheet_->applied_ = true;
        OnApply();
        result = PSNRET_NOERROR;
        return true;
    default:
        return false;
    }
}

PropertySheet::PropertySheet(std::string caption, int startPage)
    : caption_(std::move(caption)), startPage_(startPage) {}

void PropertySheet::AddPage(PropertyPage& page) {
    // The sheet keeps pointers, so the pages must live until DoModal has returned.
    page.sheet_ = this;
    pages_.push_back(&page);
}

void PropertySheet::SetHeaderFlag(DWORD flag, bool set) {
    flags_ = set ? (flags_ | flag) : (flags_ & ~flag);
}

namespace {

// The sheet is made by the common controls, not from a template of ours:
// it is centred once it is built and sized.
int CALLBACK CenterWhenBuilt(HWND sheet, UINT message, LPARAM) {
    if (message == PSCB_INITIALIZED) {
        CenterOnOwner(sheet);
    }
    return 0;
}

}  // namespace

INT_PTR PropertySheet::DoModal(HWND owner) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    std::vector<PROPSHEETPAGEA> descriptions(pages_.size());
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        PROPSHEETPAGEA& d = descriptions[i];
        d = {};
        d.dwSize = sizeof d;
        d.dwFlags = PSP_DEFAULT;
        d.hInstance = ResourceModule();
        d.pszTemplate = MAKEINTRESOURCEA(pages_[i]->TemplateId());
        d.pfnDlgProc = &Dialog::PageProcedure;
        // Cast to Dialog* first, because PageProcedure turns the number back into exactly that
        // type.
        d.lParam = reinterpret_cast<LPARAM>(static_cast<Dialog*>(pages_[i]));
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = flags_ | PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    header.pfnCallback = &CenterWhenBuilt;
    header.hwndParent = owner;
    header.hInstance = ResourceModule();
    header.pszCaption = caption_.c_str();
    header.nPages = static_cast<UINT>(descriptions.size());
    header.nStartPage = static_cast<UINT>(startPage_);
    header.ppsp = descriptions.data();
    applied_ = false;
    const INT_PTR result = ::PropertySheetA(&header);
    if (result < 0) return -1;
    // applied_ stays set once a page was applied, so Apply followed by Cancel still gives IDOK.
    return applied_ ? IDOK : IDCANCEL;
}

}  // namespace ui
