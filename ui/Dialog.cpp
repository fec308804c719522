/*
 * Ties a window made from a dialog template to a C++ object and turns its messages into calls of
 * virtual handlers. The object's address travels as the creation parameter to Procedure, or inside
 * the page description to PageProcedure; Route stores it in the window's user data at
 * WM_INITDIALOG and Dispatch picks the handler. window_ is set from that message until
 * WM_NCDESTROY, and the control helpers work on it, so they are for use from OnInit on. modal_
 * decides how EndDialog closes the window.
 */
#include "Dialog.h"

#include <prsht.h>

namespace ui {

namespace {
HINSTANCE g_resourceModule = nullptr;
}

HINSTANCE ResourceModule() {
    return g_resourceModule ? g_resourceModule : GetModuleHandleA(nullptr);
}

void SetResourceModule(HINSTANCE module) {
    g_resourceModule = module;
}

Dialog::Dialog(int templateId) : templateId_(templateId) {}

// DestroyWindow sends its messages before it returns, and by now the derived part of the object is
// gone, so they reach the handlers of Dialog itself, not the overrides.
Dialog::~Dialog() {
    if (window_ && !modal_) {
        DestroyWindow();
    }
}

INT_PTR Dialog::DoModal(HWND parent) {
    // Set before the window is made, since OnInit runs during the call below and may already use
    // EndDialog, which reads it.
    modal_ = true;
    return DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(templateId_), parent, &Dialog::Procedure,
                           reinterpret_cast<LPARAM>(this));
}

bool Dialog::CreateModeless(HWND parent) {
    modal_ = false;
    HWND window = CreateDialogParamA(ResourceModule(), MAKEINTRESOURCEA(templateId_), parent, &Dialog::Procedure,
                                     reinterpret_cast<LPARAM>(this));
    return window != nullptr;
}

void Dialog::DestroyWindow() {
    if (window_) {
        ::DestroyWindow(window_);
    }
}

HWND Dialog::Item(int id) const {
    return GetDlgItem(window_, id);
}

void Dialog::SetText(int id, const std::string& text) {
    SetDlgItemTextA(window_, id, text.c_str());
}

std::string Dialog::GetText(int id) const {
    HWND item = Item(id);
    int length = item ? GetWindowTextLengthA(item) : 0;
    if (length <= 0) {
        return {};
    }
    // One more than the text for the closing NUL: 5 characters need 6 bytes. The length asked for
    // may be more than the text has, so the count really copied sets the final size.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(item, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

bool Dialog::CheckedOf(int id) const {
    return IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

void Dialog::SetChecked(int id, bool checked) {
    CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

int Dialog::SelectedIndex(int id) const {
    char className[32] = {};
    GetClassNameA(Item(id), className, sizeof className);
    // A control that is no list box is asked as a combo box; both messages answer -1 when no row
    // is selected.
    UINT message = lstrcmpiA(className, "ListBox") == 0 ? LB_GETCURSEL : CB_GETCURSEL;
    return static_cast<int>(SendDlgItemMessageA(window_, id, message, 0, 0));
}

void Dialog::ShowItem(int id, bool show) {
    ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE);
}

void Dialog::EnableItem(int id, bool enable) {
    EnableWindow(Item(id), enable ? TRUE : FALSE);
}

namespace {

void CenterIn(HWND window, const RECT& area) {
    RECT mine{};
    if (!GetWindowRect(window, &mine)) {
        return;
    }
    // Half the room left over goes before the window: 400 wide in an area from 100 to 1100 gives
    // 100 + 600 / 2 = 400.
    int left = area.left + ((area.right - area.left) - (mine.right - mine.left)) / 2;
    int top = area.top + ((area.bottom - area.top) - (mine.bottom - mine.top)) / 2;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void CenterOnOwner(HWND window) {
    RECT area{};
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner ? GetWindowRect(owner, &area) : SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        CenterIn(window, area);
    }
}

void Dialog::CenterOver(HWND other) {
    RECT theirs{};
    if (GetWindowRect(other, &theirs)) {
        CenterIn(window_, theirs);
    }
}

void Dialog::SetIcons(int iconId) {
    HINSTANCE module = ResourceModule();
    auto load = [&](int metricX, int metricY) {
        return LoadImageA(module, MAKEINTRESOURCEA(iconId), IMAGE_ICON, GetSystemMetrics(metricX),
                          GetSystemMetrics(metricY), LR_DEFAULTCOLOR | LR_SHARED);
    };
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(load(SM_CXICON, SM_CYICON)));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(load(SM_CXSMICON, SM_CYSMICON)));
}

void Dialog::EndDialog(INT_PTR result) {
    if (!window_) {
        return;
    }
    // A modal window stays until the handler has returned to the modal loop; a modeless one is
    // gone when DestroyWindow returns.
    if (modal_) {
        ::EndDialog(window_, result);
    } else {
        DestroyWindow();
    }
}

INT_PTR CALLBACK Dialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Route(message == WM_INITDIALOG ? reinterpret_cast<Dialog*>(lParam) : nullptr, window, message, wParam,
                 lParam);
}

INT_PTR CALLBACK Dialog::PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* created = nullptr;
    if (message == WM_INITDIALOG && lParam)
        created = reinterpret_cast<Dialog*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    return Route(created, window, message, wParam, lParam);
}

// Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object in the user data and
// are left to Windows.
INT_PTR Dialog::Route(Dialog* created, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = created;
        if (!dialog) {
            return FALSE;
        }
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
        dialog->window_ = window;
    } else {
        dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    if (!dialog) {
        return FALSE;
    }
    INT_PTR result = FALSE;
    try {
        result = dialog->Dispatch(message, wParam, lParam);
    } catch (...) {
        // A dialog that failed to set itself up is closed rather than left
        // half-made; later failures leave the message unhandled.
        if (message == WM_INITDIALOG) {
            dialog->EndDialog(-1);
        }
        result = FALSE;
    }
    // The last message a window gets: the links are cleared after its handler has run, so the
    // handler still has window_. That handler must not delete the object, which is written to
    // here.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        dialog->window_ = nullptr;
    }
    return result;
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // Windows puts a dialog without DS_CENTER where its template says:
        // at the top-left corner of its owner, or of the screen. A property
        // page stays inside its sheet.
        if (!(GetWindowLongA(window_, GWL_STYLE) & WS_CHILD)) {
            CenterOnOwner(window_);
        }
        return OnInit() ? TRUE : FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        // Taken by id alone, whatever the notification code, so Enter and Esc get here too and
        // OnCommand never sees these two.
        if (id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        return OnCommand(id, code, reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (header && OnNotify(static_cast<int>(header->idFrom), header, result)) {
            // A dialog procedure's return value tells just whether the message was handled; the
            // answer itself goes through DWLP_MSGRESULT.
            SetWindowLongPtrA(window_, DWLP_MSGRESULT, result);
            return TRUE;
        }
        return FALSE;
    }
    default: {
        INT_PTR result = FALSE;
        return OnMessage(message, wParam, lParam, result) ? result : FALSE;
    }
    }
}

}  // namespace ui
