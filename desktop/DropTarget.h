#pragma once
// Receives OLE drops for the main window and hands each dropped item to the
// window as one WM_DROPPED_ITEM message: the dropped text, else each file.
#include <windows.h>
#include <ole2.h>

// wParam kDroppedText or kDroppedFile; lParam a new[] string the receiver
// deletes. A macro, as window messages are.
#define WM_DROPPED_ITEM (WM_USER + 5)
constexpr WPARAM kDroppedText = 0;
constexpr WPARAM kDroppedFile = 1;

// Lives inside the window object it serves, so the reference count only
// keeps COM's bookkeeping honest and never frees it.
class CLSDropTarget : public IDropTarget {
public:
    CLSDropTarget() = default;
    virtual ~CLSDropTarget() = default;
    CLSDropTarget(const CLSDropTarget&) = delete;
    CLSDropTarget& operator=(const CLSDropTarget&) = delete;

    void SetNotifyWindow(HWND window) { window_ = window; }
    // RegisterDragDrop for the window; false with the system's error left
    // for GetLastError.
    bool Register(HWND window);
    void Revoke();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
    HWND window_ = nullptr;
    HWND registered_ = nullptr;
    LONG references_ = 1;
};
