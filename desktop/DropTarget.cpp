/*
 * Copies what was dropped out of the OLE data object and posts it to the window, so Drop returns
 * without waiting for the items to be processed. Text is tried first, and files are read only if
 * no text could be taken. Register ties the object to a window, and Revoke undoes that.
 */
#include "DropTarget.h"

#include <shellapi.h>

#include <cstring>

namespace {

char* HeapCopy(const char* text, size_t length) {
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Ownership of text passes to the posted message. If posting fails no receiver will ever see the
// pointer, so it is deleted here.
void Post(HWND window, WPARAM kind, char* text) {
    if (!PostMessageA(window, WM_DROPPED_ITEM, kind, reinterpret_cast<LPARAM>(text))) {
        delete[] text;
    }
}

// True means that text was found and handed to Post, and it stops Drop from reading the files as
// well. False covers a source without CF_TEXT and a block that cannot be locked.
bool PostText(HWND window, IDataObject* data) {
    FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) {
        return false;
    }
    bool posted = false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        // The block may carry no terminating NUL: read at most its size.
        SIZE_T size = GlobalSize(medium.hGlobal);
        if (const char* text = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
            size_t length = strnlen(text, size);
            Post(window, kDroppedText, HeapCopy(text, length));
            GlobalUnlock(medium.hGlobal);
            posted = true;
        }
    }
    // The medium belongs to this side after a successful GetData. Releasing it here is possible
    // because the message carries its own copy.
    ReleaseStgMedium(&medium);
    return posted;
}

void PostFiles(HWND window, IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) {
        return;
    }
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        auto drop = static_cast<HDROP>(medium.hGlobal);
        // The index 0xFFFFFFFF asks for the number of files instead of a path.
        UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char path[MAX_PATH] = {};
            DragQueryFileA(drop, i, path, MAX_PATH);
            // One message per file, posted in list order, each with its own heap copy because path
            // is reused on the next pass.
            Post(window, kDroppedFile, HeapCopy(path, std::strlen(path)));
        }
    }
    ReleaseStgMedium(&medium);
}

}  // namespace

bool CLSDropTarget::Register(HWND window) {
    HRESULT result = RegisterDragDrop(window, this);
    if (FAILED(result)) {
        // RegisterDragDrop reports through its HRESULT, so the code is stored where callers of
        // GetLastError look.
        SetLastError(static_cast<DWORD>(result));
        return false;
    }
    registered_ = window;
    return true;
}

// Clearing registered_ makes a second call do nothing, as does a call without a successful
// Register.
void CLSDropTarget::Revoke() {
    if (registered_) {
        RevokeDragDrop(registered_);
        registered_ = nullptr;
    }
}

HRESULT CLSDropTarget::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    // Only these two interfaces are answered; for others *object is set to null, as COM requires.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CLSDropTarget::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

// Reaching zero deletes nothing, because the object is a member of its window object and not a
// heap allocation of its own.
ULONG CLSDropTarget::Release() {
    return static_cast<ULONG>(InterlockedDecrement(&references_));
}

HRESULT CLSDropTarget::DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) {
    // Copy is offered whatever the data is, since the content is first examined in Drop. It also
    // tells the source to keep its original.
    if (effect) {
        *effect = DROPEFFECT_COPY;
    }
    return S_OK;
}

HRESULT CLSDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    if (effect) {
        *effect = DROPEFFECT_COPY;
    }
    return S_OK;
}

HRESULT CLSDropTarget::DragLeave() {
    return S_OK;
}

HRESULT CLSDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    if (data && window_) {
        // A source that offers both is taken at its text (a web link).
        if (!PostText(window_, data)) {
            PostFiles(window_, data);
        }
    }
    if (effect) {
        *effect = DROPEFFECT_COPY;
    }
    return S_OK;
}
