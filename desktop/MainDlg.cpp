/*
 * Runs the main window, which shows the files queued for one selected user and lets more be added
 * or removed. Files from the Add dialog, shell drops and dropped links all pass through
 * WhileQueueing to the install core, after which the list is rebuilt from the folder on disk. The
 * selected user's preferences are held in prefs_; a picked mode that could not be written waits in
 * unsavedModes_ and is tried again at several later points. A watcher thread refreshes the list
 * after a HotSync operation, and openDialogs_ tells it when it must not enable the window.
 */
#include "MainDlg.h"

#include "AppRegistry.h"
#include "FileUtils.h"
#include "HotSyncKeys.h"
#include "InstallCore.h"
#include "InstallList.h"
#include "LinkButton.h"
#include "MessageBox.h"
#include "PluginHost.h"
#include "PrefsFile.h"
#include "Users.h"
#include "resource.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dialogs/AboutDlg.h"
#include "dialogs/PluginsDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/WebDownload.h"

namespace {

// Multiples of 16, because Windows uses the low four bits of a WM_SYSCOMMAND command itself and
// they are masked off before the comparison. They also stay below 0xF000, where the system's own
// commands begin.
constexpr UINT kSysAbout = 16;
constexpr UINT kSysPluginFolder = 32;
constexpr UINT kSysInstallFolder = 48;
constexpr UINT kSysPreferences = 64;

// Posted by the watcher when a HotSync operation is over.
constexpr UINT kHotSyncEnded = WM_APP + 1;

constexpr const char* kPlatformAddress = "http://www.handheld-platform.example/";

bool FolderExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    // The error value has every bit set and would pass the directory test, so it is ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string DriveAndFolder(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    // Keeps the backslash: "C:\Docs\a.prc" gives "C:\Docs\". A path without one gives an empty
    // string.
    return slash ? std::string(path, slash + 1) : std::string();
}

// The selected paths of a multi-select file dialog: one full path, or a
// folder followed by names, each ended by a NUL, the list by a second NUL.
std::vector<std::string> SelectedPaths(const char* buffer) {
    std::vector<std::string> parts;
    for (const char* part = buffer; *part; part += std::strlen(part) + 1) {
        parts.emplace_back(part);
    }
    // A single part is already a full path, and an empty buffer gives an empty list.
    if (parts.size() <= 1) {
        return parts;
    }
    std::string folder = parts.front();
    // Only a drive's root, such as "C:\", comes with its backslash. "C:\Docs" followed by "a.prc"
    // and "b.prc" becomes "C:\Docs\a.prc" and "C:\Docs\b.prc".
    if (folder.back() != '\\') {
        folder += '\\';
    }
    std::vector<std::string> paths;
    for (size_t i = 1; i < parts.size(); ++i) {
        paths.push_back(folder + parts[i]);
    }
    return paths;
}

void AddColumn(HWND list, int index, const char* title, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<char*>(title);
    // Ties the column to the sub-item of the same number; the install list writes its size text to
    // sub-item 1.
    column.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

}  // namespace

CLSMainDlg::CLSMainDlg(HWND) : ui::Dialog(IDD_MAIN) {
    // A shared icon belongs to the system, so the destructor does not destroy it.
    icon_ = static_cast<HICON>(LoadImageA(ui::ResourceModule(), MAKEINTRESOURCEA(IDI_LODESTOW), IMAGE_ICON, 0, 0,
                                          LR_DEFAULTSIZE | LR_SHARED));
}

CLSMainDlg::~CLSMainDlg() {
    // The watcher's callbacks use this object, so its thread has to end before any member goes.
    // After OnDestroy this finds nothing left to stop.
    watcher_.reset();
    delete prefs_;
}

// Touches no control, so it can be called before the window exists. InitUserSelection later keeps
// an index set here and moves the combo box to it.
bool CLSMainDlg::SetUser(int userIndex) {
    int16_t length = MAX_PATH;
    GetRootFolder(rootFolder_, &length);
    rootFolder_[MAX_PATH - 1] = '\0';
    if (!users_) {
        users_ = GetUsers();
    }
    currentUser_ = userIndex;
    LoadCurrentPrefs();
    return true;
}

// Empty when the index has no user record, which callers use as the sign that there is no folder.
std::string CLSMainDlg::UserFolder() const {
    const UserRecord* user = GetUserRecord(currentUser_);
    if (!user) {
        return {};
    }
    return std::string(rootFolder_) + user->subfolder;
}

std::string CLSMainDlg::InstallFolder() const {
    std::string folder = UserFolder();
    if (folder.empty()) {
        return {};
    }
    // The result ends with a backslash, as FillInstallList requires: root "C:\Palm\", user "UserA"
    // and subfolder "Install" give "C:\Palm\UserA\Install\". With no subfolder name it is the
    // user's own folder.
    folder += '\\';
    if (installSubfolder_[0]) {
        folder += installSubfolder_;
        folder += '\\';
    }
    return folder;
}

// Replaces the object behind prefs_, so a pointer taken from it earlier is dead afterwards.
// Without a valid user prefs_ becomes null and the state stays kMissing.
PrefsFileState CLSMainDlg::LoadCurrentPrefs() {
    CLSPrefs* previous = prefs_;
    PrefsFileState found = PrefsFileState::kMissing;
    prefs_ = currentUser_ == -1 || !GetUserRecord(currentUser_) ? nullptr : LoadPrefs(UserFolder().c_str(), found);
    // A missing file means Ask; a busy or unreadable one says nothing.
    modeKnown_ = found == PrefsFileState::kRead || found == PrefsFileState::kMissing;
    if (prefs_) {
        // A mode the user picked but which is not on disk yet outranks the one just read from the
        // file.
        if (auto unsaved = unsavedModes_.find(UserFolder()); unsaved != unsavedModes_.end()) {
            prefs_->SetMode(unsaved->second.mode);
            modeKnown_ = true;
        }
    }
    delete previous;
    return found;
}

// Called before another user is selected and when the preferences dialog ends without OK. It goes
// by currentUser_, so that must still be the user whose preferences are in prefs_.
void CLSMainDlg::SaveCurrentPrefs() {
    SaveUnsavedModes();
    // A mode never read from the file is not the user's: writing it would
    // put Ask in place of what the user chose. One the user picked and not
    // yet saved has just been tried.
    if (!prefs_ || !GetUserRecord(currentUser_) || !modeKnown_ || unsavedModes_.count(UserFolder())) {
        return;
    }
    // Only the mode is this window's: the conduit may have recorded new
    // memory figures since the file was loaded. Nothing of a file that
    // cannot be read can be kept: the window's preferences replace it.
    PrefsFileState found;
    SaveOwnedPrefs(*prefs_, PrefsFields::kMode, UnreadablePrefs::kReplace, UserFolder().c_str(), found);
}

void CLSMainDlg::SaveChosenMode() {
    if (!prefs_ || !GetUserRecord(currentUser_)) {
        return;
    }
    const std::string folder = UserFolder();
    // The choice is first entered as unsaved, then put through the same attempt as older ones. An
    // entry still there afterwards means the write failed; the attempt replaces the kFailed set
    // here with the real reason.
    unsavedModes_[folder] = {prefs_->GetMode(), PrefsSaveResult::kFailed};
    modeKnown_ = true;
    SaveUnsavedModes();
    const auto unsaved = unsavedModes_.find(folder);
    if (unsaved == unsavedModes_.end()) {
        return;
    }
    const std::string text = ui::Format(
        "The file translation mode you chose could not be saved in %s: %s.\n\nLodestow will save it as soon as it "
        "can while this window is open.",
        PrefsFilePath(folder.c_str()).c_str(), DescribePrefsSaveFailure(unsaved->second.failure));
    // The watcher must not enable the window under the box.
    ++openDialogs_;
    ui::ShowMessage(Handle(), text, MB_OK | MB_ICONWARNING);
    --openDialogs_;
}

// Entries are keyed by user folder, so a choice made for a user who is no longer selected is
// written too. A written entry is dropped; a failed one stays with its latest reason for the next
// attempt.
void CLSMainDlg::SaveUnsavedModes() {
    for (auto unsaved = unsavedModes_.begin(); unsaved != unsavedModes_.end();) {
        // A fresh object is enough, since only its mode is handed over for writing.
        CLSPrefs chosen;
        chosen.SetMode(unsaved->second.mode);
        PrefsFileState found;
        // Picked by the user, so it may take the place of an unreadable file.
        unsaved->second.failure =
            SaveOwnedPrefs(chosen, PrefsFields::kMode, UnreadablePrefs::kReplace, unsaved->first.c_str(), found);
        if (unsaved->second.failure != PrefsSaveResult::kWritten) {
            ++unsaved;
            continue;
        }
        // The contents are copied into the existing object, not the pointer replaced, so a
        // preferences dialog holding that pointer is not left with a deleted object.
        if (prefs_ && unsaved->first == UserFolder()) {
            *prefs_ = chosen;
            modeKnown_ = true;
        }
        // erase returns the next entry, which is why the loop header does not advance.
        unsaved = unsavedModes_.erase(unsaved);
    }
}

// Runs on the window's own thread, from the message the watcher posts. Waiting modes are written
// first so that the read below already finds them in the file.
void CLSMainDlg::OnHotSyncEnded() {
    SaveUnsavedModes();
    if (!prefs_ || !GetUserRecord(currentUser_)) {
        return;
    }
    PrefsFileState found;
    std::unique_ptr<CLSPrefs> recorded(LoadPrefs(UserFolder().c_str(), found));
    // Anything but a complete read leaves the mode and the memory figures as they are.
    if (found != PrefsFileState::kRead) {
        return;
    }
    // The file read whole at last: its mode is the user's.
    if (!modeKnown_) {
        prefs_->SetMode(recorded->GetMode());
        modeKnown_ = true;
    }
    // Only the two figures are taken over, so a mode being edited in the open preferences dialog
    // survives.
    prefs_->SetTotalMemory(0, recorded->GetTotalMemory(0));
    prefs_->SetFreeMemory(0, recorded->GetFreeMemory(0));
    ShowMemory();
}

void CLSMainDlg::AddFileForCurrentUser(const char* path) {
    WhileQueueing([&] {
        // 0 means the user's folder may have changed; after a refusal or a plug-in installation
        // the list is left alone.
        if (QueueFileForUser(path, currentUser_) == 0) {
            RefreshInstallList();
        }
    });
}

void CLSMainDlg::RefreshInstallList() {
    // The order matters: the path copies can be reached only through the rows, so they are freed
    // before the rows are deleted. The watcher calls this from its thread as well, where the
    // messages are carried out by the window's thread.
    FreeListItemData(Handle(), IDC_INSTALL_LIST);
    HWND list = Item(IDC_INSTALL_LIST);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    std::string folder = InstallFolder();
    if (!folder.empty()) {
        FillInstallList(Handle(), list, folder);
    }
}

bool CLSMainDlg::OnInit() {
    // A dialog procedure never sees WM_CREATE: the window's registrations
    // are made here, before it is filled.
    OnCreate();
    SetAppMainWindow(Handle());
    // The caption is also the address: OpenLinkButton hands the control's text to the shell.
    SetText(IDC_PLATFORM_LINK, kPlatformAddress);
    SetupSystemMenu();
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

    HWND list = Item(IDC_INSTALL_LIST);
    AddColumn(list, 0, "File Name", 200);
    AddColumn(list, 1, "File Size", 99);

    InitUserSelection();
    DWORD length = MAX_PATH;
    // Has to come before the first refresh, because InstallFolder builds the path from this name.
    if (!ReadInstallSubfolder(installSubfolder_, &length)) {
        installSubfolder_[0] = '\0';
    }
    installSubfolder_[MAX_PATH - 1] = '\0';
    if (currentUser_ != -1) {
        RefreshInstallList();
        ShowMemory();
    }
    SendDlgItemMessageA(Handle(), IDC_QUESTION_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(32514))), 0);
    AddToolTips();

    // The figures are read on this window's thread: the preferences dialog
    // may hold the object they go into.
    watcher_ = std::make_unique<HotSyncWatcher>(
        Handle(),
        [this] {
            // The list is filled before the watcher enables the window. The message is posted, not
            // sent, so the watcher does not wait for the preferences to be read.
            RefreshInstallList();
            PostMessageA(Handle(), kHotSyncEnded, 0, 0);
        },
        [this] { return openDialogs_ == 0; });
    // Started after the first fill, so that two threads do not fill the list at once.
    watcher_->Start();
    RestorePosition();
    return true;
}

// Registers two ways of dropping: files from the shell arrive as WM_DROPFILES, the rest goes
// through the drop target object. If that one cannot be registered, the window opens all the same.
void CLSMainDlg::OnCreate() {
    DragAcceptFiles(Handle(), TRUE);
    if (dropTarget_.Register(Handle())) {
        dropTarget_.SetNotifyWindow(Handle());
    } else {
        ui::ShowMessage(ui::Format("ERROR: Could not register as a drag-and-drop target (%ld",
                                   static_cast<long>(GetLastError())),
                        MB_OK);
    }
}

void CLSMainDlg::SetupSystemMenu() {
    char about[256] = {};
    // Without a text for the About entry none of the entries is added.
    if (LoadStringA(ui::ResourceModule(), IDS_ABOUT_MENU, about, sizeof about) <= 0 || !about[0]) {
        return;
    }
    // FALSE asks for this window's own copy of the menu, which may be changed without affecting
    // other windows.
    HMENU menu = GetSystemMenu(Handle(), FALSE);
    if (!menu) {
        return;
    }
    auto append = [&](int stringId, UINT command) {
        char text[256] = {};
        LoadStringA(ui::ResourceModule(), stringId, text, sizeof text);
        AppendMenuA(menu, MF_STRING, command, text);
    };
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    append(IDS_PREFERENCES_MENU, kSysPreferences);
    append(IDS_INSTALL_FOLDER_MENU, kSysInstallFolder);
    append(IDS_PLUGIN_FOLDER_MENU, kSysPluginFolder);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    append(IDS_ABOUT_MENU, kSysAbout);
}

void CLSMainDlg::InitUserSelection() {
    int16_t length = MAX_PATH;
    GetRootFolder(rootFolder_, &length);
    rootFolder_[MAX_PATH - 1] = '\0';
    users_ = GetUsers();
    int count = FillUserCombo(Item(IDC_USER_COMBO));
    // -1 means that no user was set beforehand: the first record is taken, and with no users at
    // all the index stays -1 and no preferences are loaded.
    if (currentUser_ == -1) {
        if (count < 1) {
            return;
        }
        currentUser_ = 0;
    }
    SelectUser(currentUser_);
}

void CLSMainDlg::SelectUser(int userIndex) {
    if (const UserRecord* user = GetUserRecord(userIndex)) {
        HWND combo = Item(IDC_USER_COMBO);
        // Found by name, since an entry's position in the combo box need not be its index in the
        // user table.
        LRESULT entry = SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(user->name));
        if (entry != CB_ERR) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        }
    }
    // Setting the selection from code sends no CBN_SELCHANGE, so the preferences have to be loaded
    // here.
    LoadCurrentPrefs();
}

void CLSMainDlg::ShowMemory() {
    if (!prefs_) {
        return;
    }
    uint32_t free = prefs_->GetFreeMemory(0);
    uint32_t total = prefs_->GetTotalMemory(0);
    // Shown in K: 2097152 free of 8388608 gives "2048 / 8192". A zero in either figure counts as
    // not recorded.
    std::string text = free && total ? ui::Format("%ld / %ld", static_cast<long>(free >> 10),
                                                  static_cast<long>(total >> 10))
                                     : std::string("(Unavailable)");
    SetText(IDC_MEMORY, text);
    UpdateWindow(Item(IDC_MEMORY));
}

void CLSMainDlg::AddToolTips() {
    // Without the tool tip window the program merely goes without tips.
    if (!toolTip_.Create(Handle(), 1000)) {
        return;
    }
    toolTip_.AddTool(Handle(), "Lodestow - Click the Help button for more assistance.");
    const struct {
        int id;
        const char* text;
    } tips[] = {
        {IDC_ADD, "Queue files for installation on your organizer."},
        {IDC_INSTALL_LIST, "Files queued for installation during the next HotSync session."},
        {IDC_HELP_BUTTON, "Click for additional assistance."},
        {IDC_PLUGINS, "Configure and manage Lodestow plugins."},
        {IDC_REMOVE, "Remove queued install files."},
        {IDC_USER_COMBO, "Select a user for whom files will be installed."},
    };
    for (const auto& tip : tips) {
        toolTip_.AddTool(Item(tip.id), tip.text);
    }
    toolTip_.Activate(true);
}

void CLSMainDlg::RestorePosition() {
    DWORD x = 0;
    DWORD y = 0;
    // Both values are needed; otherwise the window stays where the dialog manager put it.
    if (ReadAppDword("X", &x) && ReadAppDword("Y", &y)) {
        // Stored as DWORDs; a window left of or above the screen is negative.
        SetWindowPos(Handle(), nullptr, static_cast<int>(static_cast<LONG>(x)), static_cast<int>(static_cast<LONG>(y)),
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
}

void CLSMainDlg::SavePosition() {
    RECT rect{};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // A minimized window's rectangle is not its place on the desktop, so the position it will be
    // restored to is saved instead.
    if (IsIconic(Handle()) && GetWindowPlacement(Handle(), &placement)) {
        rect = placement.rcNormalPosition;
    } else {
        GetWindowRect(Handle(), &rect);
    }
    WriteAppDword("X", static_cast<DWORD>(rect.left));
    WriteAppDword("Y", static_cast<DWORD>(rect.top));
}

void CLSMainDlg::OnOK() {
    SavePosition();
    EndDialog(IDOK);
}

bool CLSMainDlg::OnCommand(int id, int code, HWND) {
    switch (id) {
    case IDC_REMOVE:
        if (code == BN_CLICKED) {
            OnRemoveFiles();
        }
        return true;
    case IDC_ADD:
        if (code == BN_CLICKED) {
            OnAddFiles();
        }
        return true;
    case IDC_USER_COMBO:
        // Other combo box notifications are reported as not handled and go on to the default
        // processing.
        if (code == CBN_SELCHANGE) {
            OnUserChanged();
            return true;
        }
        return false;
    case IDC_PLUGINS:
        if (code == BN_CLICKED) {
            CLSPluginsDlg plugins;
            RunOwnedDialog(plugins);
        }
        return true;
    case IDC_PRODUCT_LINK:
    case IDC_PLATFORM_LINK:
        if (code == BN_CLICKED) {
            OpenLinkButton(Handle(), id);
        }
        return true;
    case IDC_HELP_BUTTON:
        if (code == BN_CLICKED) {
            OnHelpButton(Handle());
        }
        return true;
    default:
        return false;
    }
}

// The count stays raised while the dialog runs, so the watcher does not enable this window beneath
// it when a HotSync operation ends.
INT_PTR CLSMainDlg::RunOwnedDialog(ui::Dialog& dialog) {
    ++openDialogs_;
    INT_PTR result = dialog.DoModal(Handle());
    --openDialogs_;
    return result;
}

// Keeps the window disabled while files are queued, so that no second command starts while the
// install core shows boxes or converts. As a class local to a member function, the guard may use
// the window's private members.
void CLSMainDlg::WhileQueueing(const std::function<void()>& work) {
    // Undone on every way out, a failure included.
    struct Disabled {
        CLSMainDlg& window;
        HWND focus;
        // The focus is noted in the initializer, before disabling the window takes it away.
        explicit Disabled(CLSMainDlg& w) : window(w), focus(GetFocus()) {
            // Raised before the window is disabled, so the watcher cannot enable it again in
            // between.
            ++window.openDialogs_;
            EnableWindow(window.Handle(), FALSE);
            // The install core reads the mode from the file for each file.
            window.SaveUnsavedModes();
        }
        ~Disabled() {
            // As a modal dialog's end does; a HotSync operation still running
            // has the watcher disable the window again at its next look.
            EnableWindow(window.Handle(), TRUE);
            --window.openDialogs_;
            // Disabling took the keyboard away and the progress window took
            // the activation with it when it went: both come back here.
            window.TakeBackKeyboard(focus);
        }
    } disabled(*this);
    work();
}

void CLSMainDlg::TakeBackKeyboard(HWND focus) {
    SetForegroundWindow(Handle());
    // The work may have left the remembered control disabled or gone; the first control in tab
    // order is used then.
    if (!focus || !IsChild(Handle(), focus) || !IsWindowEnabled(focus)) {
        focus = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    }
    if (focus) {
        // Sent instead of calling SetFocus so that the dialog manager also moves the default
        // button highlight; TRUE says that wParam is a window handle.
        SendMessageA(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
    }
}

void CLSMainDlg::OnAddFiles() {
    char programFolder[MAX_PATH] = {};
    ProgramFolder(programFolder);
    char lastFolder[256] = {};
    std::string start;
    // The remembered folder may have been deleted or its drive removed, so it is checked before
    // use.
    if (ReadAppString("LastInstallDir", lastFolder) && FolderExists(lastFolder)) {
        start = lastFolder;
    } else {
        start = std::string(programFolder) + "Add-On";
    }

    // Holds the folder and all picked names together. It starts zeroed because the dialog takes
    // the buffer's first content as the preset file name.
    std::vector<char> names(10000, '\0');
    // The list has to end with two NULs: the last one written out and the one the literal adds
    // itself.
    static const char kFilter[] = "All Palm File Types \0*.prc;*pdb;*pqa;*.pnc;*.scp\0All Files\0*.*\0";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle();
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = static_cast<DWORD>(names.size());
    dialog.lpstrInitialDir = start.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    // The system's dialog is modal too but does not go through RunOwnedDialog, so it is counted by
    // hand.
    ++openDialogs_;
    BOOL chosen = GetOpenFileNameA(&dialog);
    --openDialogs_;
    if (!chosen) {
        return;
    }
    for (const std::string& path : SelectedPaths(names.data())) {
        // Stored before the file is queued, so the folder is remembered even if the file is then
        // refused.
        WriteAppString("LastInstallDir", DriveAndFolder(path.c_str()).c_str());
        AddFileForCurrentUser(path.c_str());
    }
}

void CLSMainDlg::OnUserChanged() {
    // Must come before currentUser_ changes, or the old user's mode would be written to the new
    // user's folder.
    SaveCurrentPrefs();
    HWND combo = Item(IDC_USER_COMBO);
    char name[256] = {};
    LRESULT entry = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. Up to 255 characters fit
    // with their NUL; with a longer name, or no selection, the name stays empty.
    if (entry != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, entry, 0) < static_cast<LRESULT>(sizeof name)) {
        SendMessageA(combo, CB_GETLBTEXT, entry, reinterpret_cast<LPARAM>(name));
    }
    currentUser_ = FindUserByName(name);
    LoadCurrentPrefs();
    RefreshInstallList();
}

void CLSMainDlg::OnRemoveFiles() {
    const UserRecord* user = GetUserRecord(currentUser_);
    // The name is used only in the question. The rows are rebuilt when the user agreed, which also
    // shows again whatever could not be deleted.
    if (RemoveSelectedEntries(Handle(), Item(IDC_INSTALL_LIST), user ? user->name : "")) {
        RefreshInstallList();
    }
}

void CLSMainDlg::OnDropFiles(HDROP drop) {
    // This index asks for the number of dropped files instead of a path.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        DragQueryFileA(drop, i, path, MAX_PATH);
        AddFileForCurrentUser(path);
    }
    // Frees the drop's memory, so it comes after the last path has been read.
    DragFinish(drop);
    SetForegroundWindow(Handle());
}

void CLSMainDlg::DownloadDroppedLink(WPARAM kind, LPARAM lParam) {
    DropReceiver receiver;
    receiver.window = Handle();
    receiver.userIndex = currentUser_;
    // The window is already disabled for queueing here, so a dropped file
    // goes straight to the queue rather than through AddFileForCurrentUser.
    receiver.addFile = [this, user = currentUser_](const char* path) {
        if (QueueFileForUser(path, user) == 0) {
            RefreshInstallList();
        }
    };
    receiver.refreshInstallList = [this] { RefreshInstallList(); };
    // The leading :: selects the free function; without it the name would mean this method.
    WhileQueueing([&] { ::DownloadDroppedLink(kind, lParam, receiver); });
}

void CLSMainDlg::OnSysCommand(WPARAM command) {
    switch (command & 0xFFF0) {
    case kSysAbout: {
        CLSAboutDlg about;
        RunOwnedDialog(about);
        break;
    }
    case kSysPluginFolder: {
        char folder[kPluginPathSize] = {};
        if (GetDefaultPluginDir(folder, nullptr)) {
            ShellExecuteA(Handle(), "open", folder, nullptr, nullptr, SW_SHOWNORMAL);
        }
        break;
    }
    case kSysInstallFolder:
        if (currentUser_ != -1) {
            ShellExecuteA(Handle(), "open", InstallFolder().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        break;
    case kSysPreferences:
        // With no user or no preferences object there is nothing to edit, and the command does
        // nothing.
        if (currentUser_ != -1 && prefs_) {
            SaveUnsavedModes();
            // Loading replaces or clears prefs_, which is why it is tested again here and below.
            if (!modeKnown_ && LoadCurrentPrefs() == PrefsFileState::kRead && prefs_) {
                // The dialog shows the mode the file holds, and the window
                // the figures, now that it could be read.
                ShowMemory();
            }
            if (!prefs_) {
                break;
            }
            CLSPrefsDlg dialog(Handle());
            // The dialog gets the window's own object, and after OK SaveChosenMode takes the mode
            // from it. The object must therefore not be replaced while the dialog is open.
            dialog.SetPrefs(prefs_);
            if (RunOwnedDialog(dialog) == IDOK) {
                SaveChosenMode();
            } else {
                SaveCurrentPrefs();
            }
        }
        break;
    }
}

bool CLSMainDlg::OnPaint() {
    // Only a minimized window is painted here; false leaves the rest to the dialog's default
    // painting.
    if (!IsIconic(Handle())) {
        return false;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    SendMessageA(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(Handle(), &client);
    int width = GetSystemMetrics(SM_CXICON);
    int height = GetSystemMetrics(SM_CYICON);
    // Centers the icon, rounding up: a client area 37 wide and an icon 32 wide give (37 - 32 + 1)
    // / 2 = 3.
    DrawIcon(dc, (client.right - width + 1) / 2, (client.bottom - height + 1) / 2, icon_);
    EndPaint(Handle(), &paint);
    return true;
}

void CLSMainDlg::OnDestroy() {
    // The last chance for a mode the user picked; the user was told when
    // it could not be saved.
    SaveUnsavedModes();
    SavePosition();
    // Stored by name, not by index, as the user's place in the table may differ at the next start.
    if (const UserRecord* user = GetUserRecord(currentUser_)) {
        WriteAppString("LastUser", user->name);
    }
    // The watcher reads the list and its window: it ends before either goes.
    watcher_.reset();
    WinHelpA(Handle(), nullptr, HELP_QUIT, 0);
    toolTip_.Destroy();
    // The child controls still exist during WM_DESTROY, so the rows can still be asked for their
    // path copies.
    FreeListItemData(Handle(), IDC_INSTALL_LIST);
    dropTarget_.Revoke();
    // Cleared only if it is still this window, so one registered later is kept.
    if (AppMainWindow() == Handle()) {
        SetAppMainWindow(nullptr);
    }
}

// True means that the message is dealt with and result holds the answer; false passes it on to the
// default handling.
bool CLSMainDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    switch (message) {
    case WM_DROPPED_ITEM:
        DownloadDroppedLink(wParam, lParam);
        result = TRUE;
        return true;
    case kHotSyncEnded:
        OnHotSyncEnded();
        result = TRUE;
        return true;
    case WM_SYSCOMMAND: {
        UINT command = static_cast<UINT>(wParam & 0xFFF0);
        // Moving, closing and the other system commands have to reach the default handling, or the
        // window would stop reacting to them.
        if (command != kSysAbout && command != kSysPluginFolder && command != kSysInstallFolder &&
            command != kSysPreferences) {
            return false;
        }
        OnSysCommand(wParam);
        result = TRUE;
        return true;
    }
    case WM_DESTROY:
        OnDestroy();
        // The cleanup is done, but the default processing of the message still has to follow.
        return false;
    case WM_PAINT:
        if (OnPaint()) {
            result = TRUE;
            return true;
        }
        return false;
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<INT_PTR>(icon_);
        return true;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        result = TRUE;
        return true;
    case WM_DRAWITEM:
        // For this message wParam is the id of the control to draw.
        if (wParam == IDC_PRODUCT_LINK || wParam == IDC_PLATFORM_LINK) {
            DrawLinkButton(Handle(), static_cast<int>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            result = TRUE;
            return true;
        }
        return false;
    default:
        return false;
    }
}
