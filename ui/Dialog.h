#pragma once
// A dialog made from a resource template, with one C++ object per window.
// Every dialog shares one window procedure: the object is handed over at
// creation, stored in the window's user data at WM_INITDIALOG, and every
// later message goes to the virtual handlers below. No exception leaves a
// handler: the procedure catches everything, since an exception must never
// unwind through Windows' own frames.
#include <windows.h>

#include <string>

namespace ui {

class Dialog {
public:
    explicit Dialog(int templateId);
    // A modeless window still open goes with its object.
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally; the value given to EndDialog, or -1 when the
    // window could not be made.
    INT_PTR DoModal(HWND parent = nullptr);
    // Makes the dialog modeless; false when the window could not be made.
    bool CreateModeless(HWND parent = nullptr);
    void DestroyWindow();

    HWND Handle() const { return window_; }
    int TemplateId() const { return templateId_; }

    // Control helpers, in place of data exchange.
    HWND Item(int id) const;
    void SetText(int id, const std::string& text);
    std::string GetText(int id) const;
    bool CheckedOf(int id) const;
    void SetChecked(int id, bool checked);
    // The selected row of a combo box or list box; -1 when none.
    int SelectedIndex(int id) const;
    void ShowItem(int id, bool show);
    void EnableItem(int id, bool enable);
    // Centres the dialog over another window. Every dialog that is no child
    // window opens centred on its owner already (see CenterOnOwner).
    void CenterOver(HWND other);
    // Big and small window icon from an icon resource of the program.
    void SetIcons(int iconId);

    // Ends a modal dialog with a result; destroys a modeless one.
    void EndDialog(INT_PTR result);

protected:
    // WM_INITDIALOG; true lets Windows put the focus on the first control.
    virtual bool OnInit() { return true; }
    // WM_COMMAND other than IDOK and IDCANCEL; true when handled.
    virtual bool OnCommand(int id, int code, HWND control) { return false; }
    // WM_NOTIFY; true when handled, with the message's result in result.
    virtual bool OnNotify(int id, NMHDR* header, LRESULT& result) { return false; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Any other message; true when handled, with the dialog procedure's
    // result in result.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) { return false; }

    // The procedure of property pages: the same dispatch, with the object
    // taken from the page description that WM_INITDIALOG carries.
    static INT_PTR CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR Route(Dialog* created, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    int templateId_;
    HWND window_ = nullptr;
    bool modal_ = false;
};

// Centres a window over its owner, or over the screen's working area when
// it has none. Dialogs and property sheets call it as they open, before
// their own initialisation, which may place them elsewhere.
void CenterOnOwner(HWND window);

// The module whose resources hold the templates, icons and strings: the
// program itself unless set otherwise.
HINSTANCE ResourceModule();
void SetResourceModule(HINSTANCE module);

}  // namespace ui
