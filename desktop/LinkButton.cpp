#include "LinkButton.h"

#include <shellapi.h>

#include "MessageBox.h"

#include <cstring>
#include <string>

namespace {

HWND g_mainWindow = nullptr;

std::string ControlText(HWND dialog, int controlId) {
    char text[256] = {};
    GetDlgItemTextA(dialog, controlId, text, sizeof text);
    return text;
}

// HTML Help is an optional system component: it is looked up at the call,
// so the program still starts where it is missing.
HWND ShowHtmlHelpContents(HWND owner, const char* file) {
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    constexpr UINT kDisplayToc = 0x0001;
    HMODULE library = LoadLibraryA("hhctrl.ocx");
    if (!library) {
        return nullptr;
    }
    auto htmlHelp = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpA")));
    // The library stays loaded: a help window it opened lives on.
    return htmlHelp ? htmlHelp(owner, file, kDisplayToc, 0) : nullptr;
}

}  // namespace

void DrawLinkButton(HWND dialog, int controlId, const DRAWITEMSTRUCT* item) {
    if (!item) {
        return;
    }
    HDC dc = item->hDC;
    LOGFONTA face{};
    face.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    face.lfUnderline = TRUE;
    std::strcpy(face.lfFaceName, "Ariel");
    HFONT font = CreateFontIndirectA(&face);
    HGDIOBJ previous = SelectObject(dc, font);
    std::string text = ControlText(dialog, controlId);
    SetTextColor(dc, RGB(0, 0, 255));
    TextOutA(dc, item->rcItem.left, item->rcItem.top, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, previous);
    DeleteObject(font);
}

void OpenLinkButton(HWND dialog, int controlId) {
    std::string text = ControlText(dialog, controlId);
    ShellExecuteA(dialog, "open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SetAppMainWindow(HWND window) {
    g_mainWindow = window;
}

HWND AppMainWindow() {
    return g_mainWindow;
}

void ProgramFolder(char* out) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    path[MAX_PATH - 1] = '\0';
    char* slash = std::strrchr(path, '\\');
    if (slash) {
        slash[1] = '\0';
    } else {
        path[0] = '\0';
    }
    std::strcpy(out, path);
}

void OnHelpButton(HWND asking) {
    char folder[MAX_PATH] = {};
    ProgramFolder(folder);
    HWND owner = AppMainWindow();
    if (!owner) {
        return;
    }
    std::string chm = std::string(folder) + "Lodestow.chm";
    if (ShowHtmlHelpContents(owner, chm.c_str())) {
        return;
    }
    std::string manual = std::string(folder) + "LSManual.html";
    auto opened = reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", manual.c_str(), nullptr, nullptr, SW_SHOW));
    // Values up to 32 are the shell's errors.
    if (opened <= 32) {
        // Owned by the window that asked: under the plug-in manager the main
        // window must stay disabled when the box goes.
        ui::ShowMessage(asking,
                        ui::Format("Unable to open help. Neither of these files could be opened:\n\n%s\n%s",
                                   chm.c_str(), manual.c_str()),
                        "Lodestow Error", MB_OK | MB_ICONWARNING);
    }
}
