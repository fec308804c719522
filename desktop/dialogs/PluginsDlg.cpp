/*
 * Manages the plug-ins through a list view whose rows mirror the loaded modules. Adding, dropping
 * and removing all end in RefreshPluginList, which unloads and reloads the plug-ins and fills the
 * rows again. Each row carries an index into the current plug-in list, and the button handlers
 * turn the selected row into a module handle through it. Such a handle is good only until the next
 * unload, so none is kept between commands.
 */
#include "PluginsDlg.h"

#include "DialogResources.h"
#include "DialogTips.h"
#include "InstallCore.h"
#include "LinkButton.h"
#include "MessageBox.h"
#include "PluginHost.h"
#include "resource.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <memory>
#include <string>

namespace {

// A multiple of 16, because Windows uses the low four bits of a system command itself and
// OnMessage masks them off; 32 survives the mask unchanged. It must also stay below 0xF000, where
// the system's own commands begin.
constexpr UINT kViewPluginFolderCommand = 32;

const DialogTip kTips[] = {
    {0, "Lodestow Plugin Management - Click the Help button for more assistance."},
    {IDC_PLUGINS_ADD, "Add an Lodestow plugin."},
    {IDC_PLUGINS_CONFIGURE, "Configure an Lodestow plugin."},
    {IDC_PLUGINS_HELP, "Click for additional assistance."},
    {IDC_PLUGINS_LIST, "Currently installed plugins."},
    {IDC_PLUGINS_REMOVE, "Remove an installed plugin."},
};

// Checks the index against the list as it is now and gives null for anything outside it.
// SelectedPluginIndex's -1 can therefore be passed straight in.
HMODULE PluginAt(int index) {
    const PluginList* plugins = GetPluginList();
    if (!plugins || index < 0 || static_cast<size_t>(index) >= plugins->size()) {
        return nullptr;
    }
    return (*plugins)[static_cast<size_t>(index)];
}

void SetCell(HWND list, int row, int column, const char* text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Each extension followed by one blank, in the plug-in's order.
std::string ConversionsText(HMODULE plugin) {
    // The query hands over ownership of the array, which is freed on return. A null result gives
    // an empty text.
    std::unique_ptr<StringArray> list(QueryPluginConversions(plugin));
    std::string text;
    if (list) {
        for (int i = 0; i < list->GetSize(); ++i) {
            text += list->GetAt(i);
            text += ' ';
        }
    }
    return text;
}

}  // namespace

CLSPluginsDlg::CLSPluginsDlg() : Dialog(IDD_PLUGINS) {}

bool CLSPluginsDlg::OnInit() {
    char about[256] = {};
    char menuText[256] = {};
    if (LoadStringA(ui::ResourceModule(), IDS_ABOUT_MENU, about, sizeof about) > 0 &&
        LoadStringA(ui::ResourceModule(), IDS_PLUGIN_FOLDER_MENU, menuText, sizeof menuText) > 0) {
        HMENU menu = GetSystemMenu(Handle(), FALSE);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kViewPluginFolderCommand, menuText);
    }
    SetIcons(IDI_LODESTOW);
    DragAcceptFiles(Handle(), TRUE);

    HWND list = Item(IDC_PLUGINS_LIST);
    // The order here fixes the column numbers that RefreshPluginList writes to: 0 name, 1 version,
    // 2 conversions.
    const struct {
        const char* title;
        int width;
    } columns[] = {{"Plugin Name", 125}, {"Version", 55}, {"Converts", 167}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[i].width;
        column.pszText = const_cast<char*>(columns[i].title);
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    SendDlgItemMessageA(Handle(), IDC_PLUGINS_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(32514))), 0);
    CreateDialogTips(Handle(), kTips, static_cast<int>(std::size(kTips)));
    RefreshPluginList();
    return true;
}

void CLSPluginsDlg::RefreshPluginList() {
    // Every module handle obtained before this point is invalid afterwards. The old rows are
    // cleared as well, since their stored indexes belong to the previous list.
    UnloadPlugins();
    LoadPlugins(nullptr, false);
    HWND list = Item(IDC_PLUGINS_LIST);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);

    const PluginList* plugins = GetPluginList();
    const size_t count = plugins ? plugins->size() : 0;
    for (size_t i = 0; i < count; ++i) {
        HMODULE plugin = (*plugins)[i];
        char name[kPluginNameSize] = {};
        if (!QueryPluginName(plugin, name)) {
            // A plug-in that gives no name gets no row but keeps its place in the list, so row
            // numbers and plug-in indexes can drift apart.
            continue;
        }
        name[kPluginNameSize - 1] = '\0';
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name;
        // Stores the plug-in's index, not its row. If the middle one of three plug-ins has no
        // name, rows 0 and 1 carry 0 and 2.
        item.lParam = static_cast<LPARAM>(i);
        // The list view puts an item whose position is past the end after the last row, so index 2
        // may land in row 1. The cells below must use the row returned here.
        int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        if (row < 0) {
            continue;
        }
        char version[kPluginVersionSize] = {};
        if (QueryPluginVersion(plugin, version)) {
            version[kPluginVersionSize - 1] = '\0';
            SetCell(list, row, 1, version);
        }
        SetCell(list, row, 2, ConversionsText(plugin).c_str());
    }
}

// Searches from before the first row and returns the plug-in index stored in the selected row, or
// -1 when nothing is selected or the row cannot be read.
int CLSPluginsDlg::SelectedPluginIndex() const {
    HWND list = Item(IDC_PLUGINS_LIST);
    int row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0) {
        return -1;
    }
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) {
        return -1;
    }
    return static_cast<int>(item.lParam);
}

void CLSPluginsDlg::OnConfigure() {
    int index = SelectedPluginIndex();
    if (index < 0) {
        ui::ShowMessage(Handle(), "You need to select a plugin first!", "Lodestow Message",
                        MB_OK | MB_ICONINFORMATION);
        return;
    }
    HMODULE plugin = PluginAt(index);
    if (!plugin) {
        return;
    }
    // The plug-in's own settings window knows nothing of this one. While it
    // is open nothing here may unload the plug-in whose code runs it.
    EnableWindow(Handle(), FALSE);
    // True means that the plug-in has no settings to offer, hence the message below.
    bool notConfigurable = ConfigurePlugin(plugin);
    // Enabled before it is brought forward, because a disabled window cannot take keyboard input.
    EnableWindow(Handle(), TRUE);
    SetForegroundWindow(Handle());
    if (notConfigurable) {
        ui::ShowMessage(Handle(), "This plugin is not configurable.", "Lodestow Message",
                        MB_OK | MB_ICONINFORMATION);
    }
}

// Asks first, then unloads and deletes. The path and name are fetched before the question because
// both need the module still loaded. The list is rebuilt after either answer.
void CLSPluginsDlg::OnRemovePlugin() {
    HMODULE plugin = PluginAt(SelectedPluginIndex());
    if (!plugin) {
        return;
    }
    char path[MAX_PATH] = {};
    // A path that does not fit returns the full buffer size, 260, and so fails the test below; a
    // whole one returns at most 259.
    DWORD length = GetModuleFileNameA(plugin, path, sizeof path);
    // A cut-off path could name another file: such a module is not deleted.
    bool pathWhole = length > 0 && length < sizeof path;
    char name[kPluginNameSize] = {};
    QueryPluginName(plugin, name);
    name[kPluginNameSize - 1] = '\0';
    if (ui::ShowMessage(Handle(), ui::Format("Are you sure you want to permanently remove the %s plugin?", name),
                        "Lodestow Confirmation", MB_YESNO | MB_ICONINFORMATION) == IDYES) {
        // Windows will not delete a DLL that is still mapped into a process, so the unload has to
        // come before DeleteFileA.
        UnloadPlugins();
        if (pathWhole) {
            DeleteFileA(path);
        }
    }
    RefreshPluginList();
}

void CLSPluginsDlg::OnAddPlugin() {
    char path[MAX_PATH] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle();
    // The filter is a run of pairs, description then pattern, ended by an empty string. The
    // literal's own closing zero supplies that end after the last \0.
    dialog.lpstrFilter = "Lodestow Plugin Files (*.dll)\0*.dll\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    // Cancelling leaves the loaded plug-ins and the selection untouched, as no refresh follows.
    if (!GetOpenFileNameA(&dialog)) {
        return;
    }
    // A plug-in is queued like any other file, with -1 in place of a user index since it belongs
    // to no single user.
    QueueFileForUser(path, -1);
    RefreshPluginList();
}

void CLSPluginsDlg::OnDropFiles(HDROP drop) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        UINT length = DragQueryFileA(drop, i, path, sizeof path);
        if (length > 0 && length < sizeof path) {
            QueueFileForUser(path, -1);
        }
    }
    // Frees the memory behind the drop handle, so it must follow the last query. The list is then
    // rebuilt once for the whole batch.
    DragFinish(drop);
    RefreshPluginList();
}

bool CLSPluginsDlg::OnCommand(int id, int code, HWND) {
    // Other notifications, such as focus changes, carry the same control ids and must not trigger
    // the actions.
    if (code != BN_CLICKED) {
        return false;
    }
    switch (id) {
        case IDC_PLUGINS_CONFIGURE:
            OnConfigure();
            return true;
        case IDC_PLUGINS_REMOVE:
            OnRemovePlugin();
            return true;
        case IDC_PLUGINS_ADD:
            OnAddPlugin();
            return true;
        case IDC_PLUGINS_HELP:
            OnHelpButton(Handle());
            return true;
        case IDC_PLUGINS_LINK:
            OpenLinkButton(Handle(), IDC_PLUGINS_LINK);
            return true;
        default:
            return false;
    }
}

bool CLSPluginsDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    switch (message) {
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            result = 0;
            return true;
        case WM_DRAWITEM:
            if (wParam == IDC_PLUGINS_LINK) {
                DrawLinkButton(Handle(), IDC_PLUGINS_LINK, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            }
            result = TRUE;
            return true;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == kViewPluginFolderCommand) {
                char folder[kPluginPathSize] = {};
                // The folder opens only when its path can be found, but the command counts as
                // handled either way.
                if (GetDefaultPluginDir(folder, nullptr)) {
                    ShellExecuteA(Handle(), "open", folder, nullptr, nullptr, SW_SHOWNORMAL);
                }
                result = TRUE;
                return true;
            }
            // Moving, sizing and closing also arrive as system commands; false leaves them to the
            // default handling.
            return false;
        default:
            return false;
    }
}
