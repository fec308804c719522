#pragma once
// Lodestow's main window: the queue of one handheld user's install folder,
// the ways to add to it, and the doors to the other dialogs.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Dialog.h"
#include "DropTarget.h"
#include "HotSyncWatcher.h"
#include "PrefsFile.h"
#include "ToolTip.h"

struct UserRecord;

class CLSMainDlg : public ui::Dialog {
public:
    explicit CLSMainDlg(HWND parent = nullptr);
    ~CLSMainDlg() override;

    bool SetUser(int userIndex);
    int CurrentUser() const { return currentUser_; }

    // Queues a file for the current user and reads the list again when
    // something was queued.
    void AddFileForCurrentUser(const char* path);
    // Reads the install list again; safe from the watcher thread while the
    // window is disabled.
    void RefreshInstallList();
    // The user's install folder with a trailing backslash; empty with no user.
    std::string InstallFolder() const;
    std::string UserFolder() const;

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnOK() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void OnCreate();
    void InitUserSelection();
    void SelectUser(int userIndex);
    // What the load found of the current user's file.
    PrefsFileState LoadCurrentPrefs();
    void SaveCurrentPrefs();
    // Saves the mode the user has just picked; tells the user when it
    // cannot be, and keeps it to save at the next chance.
    void SaveChosenMode();
    // One more try at each mode picked and not yet saved.
    void SaveUnsavedModes();
    void ShowMemory();
    // After a HotSync operation: saves what waits to be saved, then shows
    // the memory figures the conduit recorded in the file.
    void OnHotSyncEnded();
    void AddToolTips();
    void RestorePosition();
    void SetupSystemMenu();
    void OnSysCommand(WPARAM command);
    void OnAddFiles();
    void OnUserChanged();
    void OnRemoveFiles();
    void OnDropFiles(HDROP drop);
    void DownloadDroppedLink(WPARAM kind, LPARAM text);
    bool OnPaint();
    void OnDestroy();
    void SavePosition();
    // Runs a dialog modally, owned by this window: the window stays
    // disabled under it, so nothing here can free what the dialog uses.
    INT_PTR RunOwnedDialog(ui::Dialog& dialog);
    // Queues files with the window disabled: the install core's questions
    // and reports have no owner, yet the plug-in a file goes to, found
    // before its question, must not be removed while the question waits.
    void WhileQueueing(const std::function<void()>& work);
    // Makes this window the active one again, the keyboard on the control
    // given (when it is still one of ours) or on the first one.
    void TakeBackKeyboard(HWND focus);

    HICON icon_ = nullptr;
    char rootFolder_[MAX_PATH] = {};
    char installSubfolder_[MAX_PATH] = {};
    UserRecord* users_ = nullptr;
    int currentUser_ = -1;
    std::unique_ptr<HotSyncWatcher> watcher_;
    CLSDropTarget dropTarget_;
    CLSPrefs* prefs_ = nullptr;
    // False while prefs_ holds the initial mode only because the file was
    // busy or unreadable when it was loaded: that mode is nobody's choice
    // and is never written.
    bool modeKnown_ = true;
    // Modes the user picked that could not be saved yet, by user folder,
    // with why the last try failed. Each is tried again at every save of
    // the window, before each load (the preferences dialog, queued files,
    // the end of a HotSync operation) and as the window ends; the user was
    // told when it first failed.
    struct UnsavedMode {
        TranslationMode mode;
        PrefsSaveResult failure;
    };
    std::map<std::string, UnsavedMode> unsavedModes_;
    ui::ToolTip toolTip_;
    // Modal windows this window runs right now; read by the watcher thread.
    std::atomic<int> openDialogs_{0};
};
