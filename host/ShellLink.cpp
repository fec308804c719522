/*
 * Creates, recognises and resolves shell links through the shell's COM objects. Creating and
 * resolving take the same road: start COM, widen the link path, make a link object, then ask it
 * for its IPersistFile side, which does the disk work. Creating fills the link before it is saved;
 * resolving loads it before asking for the target. The flags for the resolve step come from
 * whichever of the two flag files is linked in.
 */
#include "ShellLink.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cctype>
#include <cstring>

#include "PathString.h"

namespace {

// CoInitialize counts per thread: S_OK and S_FALSE (already initialised) both succeed, and each
// needs its own CoUninitialize. A failure, as when the thread already runs in another apartment
// model, added nothing and must not be undone.
class ComForCall {
public:
    ComForCall() : result_(CoInitialize(nullptr)) {}
    ~ComForCall() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComForCall(const ComForCall&) = delete;
    ComForCall& operator=(const ComForCall&) = delete;

private:
    HRESULT result_;
};

// Releases a COM interface on every way out.
template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (pointer_) pointer_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    Interface* operator->() const { return pointer_; }
    // Overwrites the pointer without releasing an old one, so pass it out only while the reference
    // is empty.
    void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

// The link path as the shell wants it; a path that does not fit the shell's
// buffer is refused rather than cut.
HRESULT WidePath(const char* path, wchar_t (&wide)[kPathBufferSize]) {
    // Length -1 converts the terminator too, so wide is a complete string whenever the call
    // succeeds.
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kPathBufferSize) == 0)
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

HRESULT CreateLinkObject(ComRef<IShellLinkA>& link) {
    return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.OutVoid());
}

}  // namespace

bool IsShortcut(const char* fileName) {
    char lower[kPathBufferSize];
    size_t length = 0;
    // Stops one short of the buffer to leave room for the terminator. The cast keeps bytes above
    // 127 from reaching tolower as negative values, which it does not accept.
    for (; length < kPathBufferSize - 1 && fileName[length]; ++length)
        lower[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[length])));
    lower[length] = '\0';
    return std::strstr(lower, ".lnk") != nullptr;
}

HRESULT CreateShortcut(const char* linkPath, const ShellLinkInfo* info) {
    // Declared first so that it is destroyed last: the interfaces below must be released before
    // COM ends for this call.
    ComForCall com;
    if (!info) return E_FAIL;
    wchar_t widePath[kPathBufferSize];
    HRESULT result = WidePath(linkPath, widePath);
    if (FAILED(result)) return result;
    ComRef<IShellLinkA> link;
    if (FAILED(result = CreateLinkObject(link))) return result;
    link->SetPath(info->path);
    link->SetDescription(info->description);
    link->SetHotkey(info->hotkey);
    link->SetIconLocation(info->iconPath, info->iconIndex);
    ComRef<IPersistFile> file;
    if (FAILED(result = link->QueryInterface(IID_IPersistFile, file.OutVoid()))) return result;
    return file->Save(widePath, TRUE);
}

HRESULT ResolveShortcut(const char* linkPath, ShellLinkInfo* info) {
    ComForCall com;
    wchar_t widePath[kPathBufferSize];
    HRESULT result = WidePath(linkPath, widePath);
    if (FAILED(result)) return result;
    ComRef<IShellLinkA> link;
    if (FAILED(result = CreateLinkObject(link))) return result;
    ComRef<IPersistFile> file;
    if (FAILED(result = link->QueryInterface(IID_IPersistFile, file.OutVoid()))) return result;
    if (FAILED(result = file->Load(widePath, STGM_READ))) return result;
    if (FAILED(result = link->Resolve(nullptr, ShortcutResolveFlags()))) return result;

    // Some shells report success for a link whose target has gone; a caller
    // would then convert or list a document that is not there.
    char target[kPathBufferSize] = "";
    link->GetPath(target, sizeof target, nullptr, 0);
    if (target[0] == '\0' || GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

    if (info) {
        // Starts zeroed, so a field that its getter leaves alone is empty or 0.
        ShellLinkInfo read{};
        link->GetPath(read.path, sizeof read.path, nullptr, SLGP_SHORTPATH);
        link->GetDescription(read.description, sizeof read.description);
        WORD hotkey = 0;
        link->GetHotkey(&hotkey);
        read.hotkey = hotkey;
        int iconIndex = 0;
        link->GetIconLocation(read.iconPath, sizeof read.iconPath, &iconIndex);
        read.iconIndex = static_cast<uint16_t>(iconIndex);
        *info = read;
    }
    return result;
}
