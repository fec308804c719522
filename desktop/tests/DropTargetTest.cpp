// The drop target against data objects of the test's own, offering text,
// a file list, or both.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DropHandle.h"
#include "DropTarget.h"

namespace {

// The handle is movable memory, so it has to be locked to get an address. The caller owns the
// result.
HGLOBAL GlobalCopy(const void* bytes, size_t size) {
    HGLOBAL memory = GlobalAlloc(GHND, size);
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    return memory;
}

// Offers CF_TEXT and/or CF_HDROP; every other request is refused.
class OfferedData : public IDataObject {
public:
    // A null text offers no text at all, and an empty list offers no files. hasText_ keeps a null
    // text apart from an empty one.
    OfferedData(const char* text, std::vector<std::string> files) : files_(std::move(files)) {
        if (text) {
            text_ = text;
            hasText_ = true;
        }
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        // COM requires the out pointer to be null when an interface is refused, hence the line
        // above.
        return E_NOINTERFACE;
    }
    // The counts are fixed because the object lives on the test's stack: no Release may delete it,
    // and nobody may use it after the loop pass ends.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format->cfFormat == CF_TEXT && hasText_) {
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = GlobalCopy(text_.c_str(), text_.size() + 1);
            // With no release object named, the receiver owns the memory and frees it, normally
            // through ReleaseStgMedium. Each request therefore gets a fresh copy.
            medium->pUnkForRelease = nullptr;
            return S_OK;
        }
        if (format->cfFormat == CF_HDROP && !files_.empty()) {
            medium->tymed = TYMED_HGLOBAL;
            // The handle has the layout DragQueryFile expects, with all the paths in one block.
            medium->hGlobal = MakeDropHandle(files_);
            medium->pUnkForRelease = nullptr;
            return S_OK;
        }
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // The same conditions as in GetData, so a format reported here as available is also
        // delivered.
        return (format->cfFormat == CF_TEXT && hasText_) || (format->cfFormat == CF_HDROP && !files_.empty())
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    bool hasText_ = false;
    std::string text_;
    std::vector<std::string> files_;
};

struct DropCase {
    const char* name;
    const char* text;
    std::vector<std::string> files;
    // The messages to be posted, in order: wParam tells text from file, the string is what lParam
    // points to.
    std::vector<std::pair<WPARAM, std::string>> expected;
};

TEST(DropTarget, PostsTheTextElseEachFile) {
    const DropCase cases[] = {
        {"text", "http://www.example.test/book.zip", {}, {{kDroppedText, "http://www.example.test/book.zip"}}},
        {"files", nullptr, {"C:\\a\\one.prc", "C:\\b\\two.pdb"},
         {{kDroppedFile, "C:\\a\\one.prc"}, {kDroppedFile, "C:\\b\\two.pdb"}}},
        {"both", "http://www.example.test/x.zip", {"C:\\a\\one.prc"}, {{kDroppedText, "http://www.example.test/x.zip"}}},
        {"neither", nullptr, {}, {}},
    };
    // Never shown; it only gives the posted messages a queue on this thread to wait in.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    for (const DropCase& row : cases) {
        SCOPED_TRACE(row.name);
        CLSDropTarget target;
        target.SetNotifyWindow(window);
        OfferedData data(row.text, row.files);
        // Starts as another effect, so that COPY proves DragEnter has set it. The row with nothing
        // to offer expects COPY as well.
        DWORD effect = DROPEFFECT_MOVE;
        EXPECT_EQ(S_OK, target.DragEnter(&data, 0, POINTL{}, &effect));
        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
        EXPECT_EQ(S_OK, target.Drop(&data, 0, POINTL{}, &effect));

        std::vector<std::pair<WPARAM, std::string>> posted;
        MSG message;
        // Posting puts the messages in this thread's queue before Drop returns, so no waiting is
        // needed. The filter leaves other messages alone, and the loop empties the queue so that
        // nothing leaks into the next row.
        while (PeekMessageA(&message, window, WM_DROPPED_ITEM, WM_DROPPED_ITEM, PM_REMOVE)) {
            char* item = reinterpret_cast<char*>(message.lParam);
            posted.emplace_back(message.wParam, item);
            // The receiver of the message owns the text, which was allocated as an array.
            delete[] item;
        }
        // Compares order and number too: with both formats offered only the text may arrive, and
        // with neither nothing at all.
        EXPECT_EQ(row.expected, posted);
    }
    DestroyWindow(window);
}

}  // namespace
