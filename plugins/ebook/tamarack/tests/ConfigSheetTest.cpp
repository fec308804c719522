// The configuration sheet through tamarack.dll's Configure export, driven as
// a person would: tabs, check boxes, arrows and OK or Cancel; the settings
// are read back from the registry.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "DialogDriver.h"
#include "Resource.h"
#include "Screenshot.h"
#include "TempFolder.h"
#include "WindowDriver.h"
#include "WindowPlace.h"
#include "host/PluginApi.h"

namespace {

// Opens the settings sheet through the loaded DLL, works its controls with window messages and
// compares the whole registry key with an expected map. A test hands RunSheet a function;
// DriveDialog gets it together with the call to Configure, and the function finds pages through
// ShowPage and acts on them by control id. What OK stored is then read by StoredSettings and
// checked against kDefaults with the test's changes laid over it. The registry key is the state
// shared by all tests, so the fixture deletes it before and after each one.
const char kSettingsKey[] = "Software\\Leafton\\tamarack";
const char kSheetTitle[] = "Leafton(TM) Plug-in Configuration";

// The values serve as tab indexes and as indexes into the caption list of the first test, so their
// order must be the order of the tabs, from 0 to 5.
enum Page { kSource, kHtml, kImages, kText, kOptions, kAbout };

using testkit::ProgramFolder;

void SetDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    // A failed assertion leaves only this helper; the calling test is marked as failed but goes
    // on.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    // The bits are stored as they are: -1 arrives as 0xFFFFFFFF, and StoredSettings casts it back
    // to -1.
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Every value under the key, as REG_DWORD numbers; a value of another type
// fails the test.
std::map<std::string, std::int32_t> StoredSettings() {
    std::map<std::string, std::int32_t> values;
    HKEY key = nullptr;
    // A key that does not exist gives an empty map, which is the state the test expects after
    // Cancel.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // Both lengths are read and overwritten by RegEnumValueA, so they are set afresh for each
        // value; left over from a short name, the length would make the next longer name fail.
        DWORD nameLength = sizeof name, type = 0, data = 0, size = sizeof data;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS)
            break;
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type) << name;
        values[name] = static_cast<std::int32_t>(data);
    }
    RegCloseKey(key);
    return values;
}

// The nineteen values that OK writes when nothing was changed. Whole maps are compared, so a value
// stored in addition, or one left out, fails a test just as a wrong number does.
const std::map<std::string, std::int32_t> kDefaults = {
    {"HTMLFiles", 1},      {"TextFiles", 0},      {"MaxLinkDepth", 3},    {"UnresolvedLinkDetail", 0},
    {"IncludeAltText", 1}, {"IncludeImages", 0},  {"ScaleImages", 1},     {"MaxWidth", 156},
    {"ImproveContrast", 1}, {"Dither", 1},        {"RemoveCR", 1},        {"RemoveLF", 0},
    {"ConvertCRtoLF", 0},  {"ConvertSLBtoSP", 0}, {"SLBtoSPCount", 1},    {"TabConvert", 0},
    {"TabToLBCount", 2},   {"TabToSPCount", 8},   {"SoftPageBounds", 0},
};

// Works on a copy, so kDefaults stays as it is. A name that kDefaults lacks is added, and a
// misspelt one therefore shows up as a difference.
std::map<std::string, std::int32_t> DefaultsWith(const std::map<std::string, std::int32_t>& changes) {
    auto values = kDefaults;
    for (const auto& [name, value] : changes) values[name] = value;
    return values;
}

// Shows a page by clicking its tab; returns the page's window.
HWND ShowPage(HWND sheet, int page) {
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    RECT item{};
    // The message carries a pointer to a local RECT, which works because the DLL shows its sheet
    // in this same process. It returns zero for a tab that does not exist.
    if (!tabs || !SendMessageA(tabs, TCM_GETITEMRECT, page, reinterpret_cast<LPARAM>(&item))) {
        ADD_FAILURE() << "no tab " << page;
        return nullptr;
    }
    // The middle of the tab in the tab control's own client coordinates: a tab from 10 to 60 is
    // clicked at 35.
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // TCM_SETCURSEL would move the selection without notifying the sheet, and the page would not
    // change; a mouse click does both. The messages are sent rather than posted, so they have been
    // handled when the current page is asked for.
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tabs, WM_LBUTTONUP, 0, at);
    HWND shown = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(page, static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)));
    return shown;
}

std::string TabText(HWND sheet, int page) {
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // The limit counts the terminating zero, so a caption of up to 63 characters arrives whole.
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, page, reinterpret_cast<LPARAM>(&item));
    return text;
}

// A real click of a check box or radio: its state changes and its page
// hears of it.
void ClickButton(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }

// A click on the upper or lower arrow of an up-down control.
void ClickArrow(HWND page, int id, bool up) {
    HWND spin = GetDlgItem(page, id);
    RECT rect{};
    GetClientRect(spin, &rect);
    // The two arrows share the height of the control, so the click goes to the middle of one half:
    // at a height of 20, to 5 for up and to 15 for down.
    const LPARAM at = MAKELPARAM(rect.right / 2, up ? rect.bottom / 4 : rect.bottom * 3 / 4);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The release ends the mouse capture and the repeated stepping that a held arrow starts.
    SendMessageA(spin, WM_LBUTTONUP, 0, at);
}

std::string Text(HWND page, int id) {
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

// Replaces the whole text at once without key strokes, so a filter on typed keys plays no part and
// a text such as "12x" can be put in.
void SetEditText(HWND page, int id, const char* text) { SetDlgItemTextA(page, id, text); }

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

// Owns the loaded DLL for the length of one test. configure_ points into that DLL and may be
// called only until TearDown frees it.
class ConfigSheet : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared here as well as in TearDown, because a run that was broken off can leave values
        // behind. The result is ignored: a missing key is the usual case.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        module_ = LoadLibraryA((ProgramFolder() + "tamarack.dll").c_str());
        ASSERT_NE(nullptr, module_);
        configure_ = reinterpret_cast<ConfigureFn>(reinterpret_cast<void*>(GetProcAddress(module_, "Configure")));
        ASSERT_NE(nullptr, configure_);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so the module may still be null.
        if (module_) FreeLibrary(module_);
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    }

    // Runs Configure while the actions drive the sheet; they end it with
    // OK, or it is cancelled after them.
    void RunSheet(const std::function<void(HWND)>& actions) {
        testkit::DriveDialog(kSheetTitle, actions, [&] { configure_(); });
        // Waits up to five seconds for the window to go. The sheet is found by its title, so one
        // still closing could be taken for the next when a test opens several in turn.
        EXPECT_TRUE(testkit::WaitForWindowGone(kSheetTitle, 5000));
    }
    static void PressOK(HWND sheet) { SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); }
    static void PressCancel(HWND sheet) { SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }

    HMODULE module_ = nullptr;
    ConfigureFn configure_ = nullptr;
};

TEST_F(ConfigSheet, SixPagesShowTheDefaultsAndCancelStoresNothing) {
    RunSheet([](HWND sheet) {
        EXPECT_EQ(nullptr, GetWindow(sheet, GW_OWNER));
        // Without an owner, in the middle of the screen.
        const POINT centre = testkit::WindowCentre(sheet), wanted = testkit::CentreOfOwnerOrScreen(sheet);
        // Halving an odd width or height rounds, hence the tolerance of one pixel.
        EXPECT_NEAR(wanted.x, centre.x, 1);
        EXPECT_NEAR(wanted.y, centre.y, 1);
        const char* captions[] = {"Source", "HTML", "Images", "Text", "Options", "About"};
        for (int page = kSource; page <= kAbout; ++page) EXPECT_EQ(captions[page], TabText(sheet, page));
        EXPECT_EQ(6, TabCtrl_GetItemCount(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0))));
        // OK and Cancel only: no Apply and no Help button.
        for (int button : {0x3021 /* Apply */, IDHELP}) {
            HWND item = GetDlgItem(sheet, button);
            // A button that was created but hidden is as good as none.
            EXPECT_TRUE(!item || !IsWindowVisible(item)) << button;
        }

        // The sheet opens on the Source page, so this page is read without clicking a tab.
        HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_TRUE(Checked(page, IDC_HTML_FILES));
        EXPECT_FALSE(Checked(page, IDC_TEXT_FILES));
        testkit::SaveScreenshot(sheet, "tamarack-sheet-source");

        page = ShowPage(sheet, kHtml);
        EXPECT_EQ("3", Text(page, IDC_MAX_LINK_DEPTH));
        // UDM_GETPOS returns the position in the low word and an error flag in the high word.
        EXPECT_EQ(3, LOWORD(SendDlgItemMessageA(page, IDC_MAX_LINK_DEPTH_SPIN, UDM_GETPOS, 0, 0)));
        EXPECT_FALSE(Checked(page, IDC_UNRESOLVED_LINK_DETAIL));
        testkit::SaveScreenshot(sheet, "tamarack-sheet-html");

        // Images off: every image option is disabled.
        page = ShowPage(sheet, kImages);
        EXPECT_TRUE(Checked(page, IDC_INCLUDE_ALT_TEXT));
        EXPECT_FALSE(Checked(page, IDC_INCLUDE_IMAGES));
        // Disabled controls still show their stored values; switching images off does not reset
        // them.
        EXPECT_TRUE(Checked(page, IDC_SCALE_IMAGES));
        EXPECT_EQ("156", Text(page, IDC_MAX_WIDTH));
        for (int id : {IDC_IMAGE_OPTIONS, IDC_SCALE_IMAGES, IDC_MAX_WIDTH, IDC_PIXELS_LABEL, IDC_IMPROVE_CONTRAST,
                       IDC_DITHER})
            EXPECT_FALSE(Enabled(page, id)) << id;
        EXPECT_TRUE(Enabled(page, IDC_INCLUDE_ALT_TEXT));
        testkit::SaveScreenshot(sheet, "tamarack-sheet-images");

        // Single line breaks off and tabs left alone: their numbers are disabled.
        page = ShowPage(sheet, kText);
        EXPECT_TRUE(Checked(page, IDC_REMOVE_CR));
        EXPECT_TRUE(Checked(page, IDC_TAB_NONE));
        EXPECT_EQ("1", Text(page, IDC_SLB_TO_SP_COUNT));
        EXPECT_EQ("2", Text(page, IDC_TAB_TO_LB_COUNT));
        EXPECT_EQ("8", Text(page, IDC_TAB_TO_SP_COUNT));
        for (int id : {IDC_SLB_TO_SP_COUNT, IDC_SLB_TO_SP_SPIN, IDC_TAB_TO_LB_COUNT, IDC_TAB_TO_LB_SPIN,
                       IDC_TAB_TO_SP_COUNT, IDC_TAB_TO_SP_SPIN})
            EXPECT_FALSE(Enabled(page, id)) << id;
        testkit::SaveScreenshot(sheet, "tamarack-sheet-text");

        page = ShowPage(sheet, kOptions);
        EXPECT_TRUE(Checked(page, IDC_HARD_PAGE_BOUNDS));
        EXPECT_FALSE(Checked(page, IDC_SOFT_PAGE_BOUNDS));
        testkit::SaveScreenshot(sheet, "tamarack-sheet-options");

        page = ShowPage(sheet, kAbout);
        EXPECT_NE(nullptr, page);
        testkit::SaveScreenshot(sheet, "tamarack-sheet-about");

        PressCancel(sheet);
    });
    // Cancel must leave the key without values, not write the defaults; SetUp had deleted it.
    EXPECT_TRUE(StoredSettings().empty());
}

TEST_F(ConfigSheet, ChangesOnEveryPageAreStoredOnOK) {
    RunSheet([](HWND sheet) {
        HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        ClickButton(page, IDC_TEXT_FILES);

        // The arrows step the text to 20000 although the control's own
        // range ends at 999.
        page = ShowPage(sheet, kHtml);
        // The step has to be taken from the text, since the control cannot hold a position above
        // 999: 19999 becomes 20000, and the second click is refused at that limit.
        SetEditText(page, IDC_MAX_LINK_DEPTH, "19999");
        ClickArrow(page, IDC_MAX_LINK_DEPTH_SPIN, true);
        EXPECT_EQ("20000", Text(page, IDC_MAX_LINK_DEPTH));
        ClickArrow(page, IDC_MAX_LINK_DEPTH_SPIN, true);
        EXPECT_EQ("20000", Text(page, IDC_MAX_LINK_DEPTH));
        EXPECT_EQ(999, LOWORD(SendDlgItemMessageA(page, IDC_MAX_LINK_DEPTH_SPIN, UDM_GETPOS, 0, 0)));
        ClickButton(page, IDC_UNRESOLVED_LINK_DETAIL);

        // The width edit follows "Include images", whatever "Scale images" says.
        page = ShowPage(sheet, kImages);
        ClickButton(page, IDC_INCLUDE_IMAGES);
        // Scale images is still checked from the defaults, so this alone does not tell which box
        // governs the edit; the clicks that follow do.
        EXPECT_TRUE(Enabled(page, IDC_MAX_WIDTH));
        ClickButton(page, IDC_SCALE_IMAGES);
        // A click on Scale images sets the edit by that box's new state, while a click on Include
        // images sets it by Include images alone. The box clicked last decides, so the edit is
        // disabled here.
        EXPECT_FALSE(Enabled(page, IDC_MAX_WIDTH));
        ClickButton(page, IDC_INCLUDE_IMAGES);
        // Off and on again: the edit is enabled although Scale images is unchecked.
        ClickButton(page, IDC_INCLUDE_IMAGES);
        EXPECT_FALSE(Checked(page, IDC_SCALE_IMAGES));
        EXPECT_TRUE(Enabled(page, IDC_MAX_WIDTH));
        ClickButton(page, IDC_SCALE_IMAGES);
        EXPECT_TRUE(Enabled(page, IDC_MAX_WIDTH));
        ClickButton(page, IDC_SCALE_IMAGES);
        EXPECT_FALSE(Enabled(page, IDC_MAX_WIDTH));
        EXPECT_TRUE(Enabled(page, IDC_DITHER));
        // The leading digits count, so 12 is stored. The edit is disabled at this moment, and its
        // text is stored nevertheless.
        SetEditText(page, IDC_MAX_WIDTH, "12x");
        ClickButton(page, IDC_DITHER);

        // A count stops at 100 and refuses the step beyond.
        page = ShowPage(sheet, kText);
        ClickButton(page, IDC_CONVERT_SLB_TO_SP);
        EXPECT_TRUE(Enabled(page, IDC_SLB_TO_SP_COUNT));
        EXPECT_TRUE(Enabled(page, IDC_SLB_TO_SP_SPIN));
        SetEditText(page, IDC_SLB_TO_SP_COUNT, "99");
        ClickArrow(page, IDC_SLB_TO_SP_SPIN, true);
        EXPECT_EQ("100", Text(page, IDC_SLB_TO_SP_COUNT));
        ClickArrow(page, IDC_SLB_TO_SP_SPIN, true);
        EXPECT_EQ("100", Text(page, IDC_SLB_TO_SP_COUNT));
        // The choice of spaces is stored as TabConvert 2. It enables its own count only; the count
        // for line breaks stays disabled and keeps its 2.
        ClickButton(page, IDC_TAB_TO_SP);
        EXPECT_TRUE(Enabled(page, IDC_TAB_TO_SP_COUNT));
        EXPECT_FALSE(Enabled(page, IDC_TAB_TO_LB_COUNT));
        ClickArrow(page, IDC_TAB_TO_SP_SPIN, false);
        EXPECT_EQ("7", Text(page, IDC_TAB_TO_SP_COUNT));

        page = ShowPage(sheet, kOptions);
        ClickButton(page, IDC_SOFT_PAGE_BOUNDS);
        testkit::SaveScreenshot(sheet, "tamarack-sheet-options-soft");
        // OK comes last, because it closes the sheet and the page handles are of no use
        // afterwards.
        PressOK(sheet);
    });
    // Values not listed must come back as their defaults, such as HTMLFiles 1 and TabToLBCount 2,
    // although the key was empty before OK.
    EXPECT_EQ(DefaultsWith({{"TextFiles", 1},
                            {"MaxLinkDepth", 20000},
                            {"UnresolvedLinkDetail", 1},
                            {"IncludeImages", 1},
                            {"ScaleImages", 0},
                            {"MaxWidth", 12},
                            {"Dither", 0},
                            {"ConvertSLBtoSP", 1},
                            {"SLBtoSPCount", 100},
                            {"TabConvert", 2},
                            {"TabToSPCount", 7},
                            {"SoftPageBounds", 1}}),
              StoredSettings());
}

TEST_F(ConfigSheet, StoredValuesAsThePagesShowAndKeepThem) {
    // Each case fills an empty key with its stored values, runs its actions on the sheet and
    // presses OK. Both maps hold only what differs from kDefaults: a value missing from the key is
    // loaded as its default and written out by OK.
    const struct {
        const char* name;
        std::map<std::string, std::int32_t> stored;
        // An action must leave the sheet open, since the loop below presses OK after it.
        std::function<void(HWND sheet)> actions;
        std::map<std::string, std::int32_t> expected;
    } cases[] = {
        {"counts out of the sheet's ranges are loaded clamped, and stored so",
         {{"TabToLBCount", 500}},
         [](HWND sheet) { EXPECT_EQ("100", Text(ShowPage(sheet, kText), IDC_TAB_TO_LB_COUNT)); },
         {{"TabToLBCount", 100}}},
        {"a negative link depth (every link) shows empty and stays",
         {{"MaxLinkDepth", -1}},
         [](HWND sheet) { EXPECT_EQ("", Text(ShowPage(sheet, kHtml), IDC_MAX_LINK_DEPTH)); },
         {{"MaxLinkDepth", -1}}},
        {"a link depth typed over a negative one is stored",
         {{"MaxLinkDepth", -7}},
         [](HWND sheet) { SetEditText(ShowPage(sheet, kHtml), IDC_MAX_LINK_DEPTH, "2"); },
         {{"MaxLinkDepth", 2}}},
        {"pages never shown keep their values",
         {{"IncludeImages", 1}, {"MaxWidth", 300}, {"Dither", 0}, {"SoftPageBounds", 1}},
         [](HWND) {},
         {{"IncludeImages", 1}, {"MaxWidth", 300}, {"Dither", 0}, {"SoftPageBounds", 1}}},
        {"nonzero page bounds show Soft and are stored as 1",
         {{"SoftPageBounds", 5}},
         [](HWND sheet) {
             HWND page = ShowPage(sheet, kOptions);
             // Any nonzero number selects Soft, and OK writes the state of the button, so the 5
             // becomes 1.
             EXPECT_TRUE(Checked(page, IDC_SOFT_PAGE_BOUNDS));
             EXPECT_FALSE(Checked(page, IDC_HARD_PAGE_BOUNDS));
         },
         {{"SoftPageBounds", 1}}},
        {"an unknown tab conversion shows None",
         {{"TabConvert", 7}},
         [](HWND sheet) { EXPECT_TRUE(Checked(ShowPage(sheet, kText), IDC_TAB_NONE)); },
         {{"TabConvert", 0}}},
        {"the link depth's control starts clamped to 999",
         {{"MaxLinkDepth", 5000}},
         [](HWND sheet) {
             HWND page = ShowPage(sheet, kHtml);
             // The text and the arrow control part ways here: the edit shows 5000 while the
             // control stands at its limit. OK stores the text, so the larger depth survives.
             EXPECT_EQ("5000", Text(page, IDC_MAX_LINK_DEPTH));
             EXPECT_EQ(999, LOWORD(SendDlgItemMessageA(page, IDC_MAX_LINK_DEPTH_SPIN, UDM_GETPOS, 0, 0)));
         },
         {{"MaxLinkDepth", 5000}}},
        {"images on enable the width edit whatever scaling says",
         {{"IncludeImages", 1}, {"ScaleImages", 0}},
         [](HWND sheet) {
             HWND page = ShowPage(sheet, kImages);
             // When the page opens, the edit follows Include images alone; a stored ScaleImages of
             // 0 does not disable it.
             EXPECT_TRUE(Enabled(page, IDC_MAX_WIDTH));
             EXPECT_TRUE(Enabled(page, IDC_SCALE_IMAGES));
         },
         {{"IncludeImages", 1}, {"ScaleImages", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // OK in the case before stored all the values, and they would otherwise be loaded into
        // this one.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        for (const auto& [name, value] : c.stored) SetDword(name.c_str(), static_cast<DWORD>(value));
        RunSheet([&](HWND sheet) {
            c.actions(sheet);
            PressOK(sheet);
        });
        EXPECT_EQ(DefaultsWith(c.expected), StoredSettings());
    }
}

}  // namespace
