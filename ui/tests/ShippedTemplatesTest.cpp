// Every dialog template of the shipped programs and DLLs, made into a window
// from the binary's own resources: the text of each label, check box and
// radio button, measured in the font the dialog uses, fits its control.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LabelRoom.h"
#include "TempFolder.h"

namespace {

using testkit::ProgramFolder;

BOOL CALLBACK CollectId(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(ids)->push_back(static_cast<int>(reinterpret_cast<UINT_PTR>(name)));
    else
        ADD_FAILURE() << "a template named " << name;
    return TRUE;
}

std::vector<int> TemplatesOf(HMODULE module) {
    std::vector<int> ids;
    EnumResourceNamesA(module, RT_DIALOG, &CollectId, reinterpret_cast<LONG_PTR>(&ids));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A copy of the template without WS_VISIBLE: a window that is never shown
// never takes the activation from another program's window.
std::vector<BYTE> HiddenTemplate(HMODULE module, int id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    if (!bytes) return {};
    std::vector<BYTE> copy(bytes, bytes + SizeofResource(module, found));
    // An extended template starts with version 1 and signature 0xFFFF and
    // keeps its style at offset 12; the plain one starts with its style.
    const bool extended = copy.size() >= 16 && copy[0] == 1 && copy[1] == 0 && copy[2] == 0xFF && copy[3] == 0xFF;
    const std::size_t at = extended ? 12 : 0;
    if (copy.size() < at + 4) return {};
    DWORD style = 0;
    std::memcpy(&style, copy.data() + at, sizeof style);
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    std::memcpy(copy.data() + at, &style, sizeof style);
    return copy;
}

// The dialogs' own procedures stay out: only the template makes the window.
INT_PTR CALLBACK NoProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(ShippedTemplates, EveryLabelFitsItsControlInTheDialogsFont) {
    INITCOMMONCONTROLSEX classes{sizeof classes,
                                 ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&classes);
    // Property pages are child windows: they get a parent of their own.
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    const struct {
        const char* binary;
        std::vector<int> templates;
    } binaries[] = {
        {"Lodestow.exe", {100, 102, 131, 132, 133, 135}},
        {"gannet.dll", {130, 144}},
        {"tamarack.dll", {102, 103, 104, 105, 106, 107}},
        {"pelican.dll", {129}},
        {"avocet.dll", {129}},
        {"grebe.dll", {129}},
        {"bittern.dll", {}},
        {"sparrow.dll", {}},
        {"cormorant.dll", {129}},
        {"kestrel.dll", {}},
        {"osprey.dll", {}},
        {"linchpin.dll", {}},
        {"outfitter.exe", {}},
        {"sweeper.exe", {}},
        {"rekindle.exe", {102, 129}},
    };
    for (const auto& binary : binaries) {
        HMODULE module = LoadLibraryExA((ProgramFolder() + binary.binary).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << binary.binary;
        EXPECT_EQ(binary.templates, TemplatesOf(module)) << binary.binary;
        for (int id : TemplatesOf(module)) {
            SCOPED_TRACE(std::string(binary.binary) + ", template " + std::to_string(id));
            std::vector<BYTE> copy = HiddenTemplate(module, id);
            ASSERT_FALSE(copy.empty());
            HWND dialog = CreateDialogIndirectParamA(module, reinterpret_cast<const DLGTEMPLATE*>(copy.data()), parent,
                                                     &NoProcedure, 0);
            ASSERT_NE(nullptr, dialog);
            for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
                const auto room = testkit::RoomOfLabel(control);
                if (!room) continue;
                EXPECT_TRUE(room->Fits()) << "control " << GetDlgCtrlID(control) << " \"" << room->text << "\" needs "
                                          << room->needed.cx << "x" << room->needed.cy << " pixels, has "
                                          << room->given.cx << "x" << room->given.cy;
            }
            DestroyWindow(dialog);
        }
        FreeLibrary(module);
    }
    DestroyWindow(parent);
}

}  // namespace
