/*
 * Moves conversion settings between the pages' values and their dialog controls. Each settings
 * page lists its controls once, in Exchange, whose flag gives the direction: values_ into the
 * controls, or back out. After filling, AfterExchange sets up the up-downs and enabled states; it
 * reads the buttons, so it has to run after Exchange. While a page is open, clicks refresh the
 * enabled states and up-down arrows rewrite the number in their edit. The sheet passes the
 * settings to each page that holds values and collects them again.
 */
#include "ConfigSheet.h"

#include "Resource.h"

namespace tamarack {
namespace {

// The buffer starts zeroed, so a string that fails to load gives an empty caption.
std::string SheetCaption() {
    char text[256] = {};
    LoadStringA(ui::ResourceModule(), IDS_CONFIGURATION_CAPTION, text, sizeof text);
    return text;
}

}  // namespace

// The bodies of these template members are visible in this file only, so a page with a new Values
// type that calls them from elsewhere would not link.
template <typename Values>
void CSettingsPage<Values>::ExchangeCheck(int id, std::int32_t& value, bool intoControls) {
    // The value is the button's check state itself: 0 unchecked, 1 checked, 2 indeterminate.
    if (intoControls)
        SendDlgItemMessageA(Handle(), id, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    else
        value = static_cast<std::int32_t>(SendDlgItemMessageA(Handle(), id, BM_GETCHECK, 0, 0));
}

// The limit restrains typing only; a longer text already in the values is still shown whole and
// read back whole.
template <typename Values>
void CSettingsPage<Values>::ExchangeText(int id, std::string& text, int maxChars, bool intoControls) {
    if (intoControls) {
        SetText(id, text);
        SendDlgItemMessageA(Handle(), id, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    } else {
        text = GetText(id);
    }
}

// The index is a position in the group, so the order of the list defines the stored value. Reading
// gives -1 when no button is checked, and writing an index outside the group clears them all.
template <typename Values>
void CSettingsPage<Values>::ExchangeRadio(std::initializer_list<int> group, std::int32_t& index,
                                          bool intoControls) {
    std::int32_t position = 0;
    if (!intoControls) index = -1;
    for (int id : group) {
        if (intoControls)
            SetChecked(id, position == index);
        else if (CheckedOf(id))
            index = position;
        ++position;
    }
}

template <typename Values>
bool CSettingsPage<Values>::IsChecked(int id) const {
    // The mask keeps the two check bits and drops the pushed and focus bits, which are also set
    // during a click.
    return (SendDlgItemMessageA(Handle(), id, BM_GETSTATE, 0, 0) & 3) != 0;
}

template <typename Values>
void CSettingsPage<Values>::EnableFromCheck(int first, int second, int check) {
    const bool enable = IsChecked(check);
    EnableItem(first, enable);
    EnableItem(second, enable);
}

// The range goes in before the position, which the control fits to the range in force.
// UDM_SETRANGE takes the upper bound in the low word, hence high before low. The value is clamped
// for the position only; the edit keeps its text.
template <typename Values>
void CSettingsPage<Values>::SetUpSpin(int upDown, std::int32_t value, int edit, SpinRange range) {
    SendDlgItemMessageA(Handle(), upDown, UDM_SETRANGE, 0, MAKELPARAM(range.high, range.low));
    SendDlgItemMessageA(Handle(), upDown, UDM_SETBASE, 10, 0);
    SendDlgItemMessageA(Handle(), upDown, UDM_SETPOS, 0, MAKELPARAM(ClampToRange(value, range), 0));
    SendDlgItemMessageA(Handle(), upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Item(edit)), 0);
}

template <typename Values>
LRESULT CSettingsPage<Values>::StepSpinValue(int upDown, int edit, const NMUPDOWN& change, SpinRange range) {
    // Starts from the text in the edit, so a number typed by hand counts. The qualified name is
    // needed because this member hides the free function.
    const SpinStep step = tamarack::StepSpinValue(GetText(edit), change.iDelta, range);
    SendDlgItemMessageA(Handle(), upDown, UDM_SETPOS, 0, MAKELPARAM(step.value, 0));
    // A nonzero answer to UDN_DELTAPOS makes the control drop its own change; the edit keeps its
    // text.
    if (step.refused) return 1;
    SetText(edit, std::to_string(step.value));
    return 0;
}

CPPSource::CPPSource() : CSettingsPage(IDD_SOURCE_PAGE) {}

void CPPSource::Exchange(bool in) {
    ExchangeCheck(IDC_HTML_FILES, values_.htmlFiles, in);
    ExchangeCheck(IDC_TEXT_FILES, values_.textFiles, in);
}

CPPHTML::CPPHTML() : CSettingsPage(IDD_HTML_PAGE) {}

void CPPHTML::Exchange(bool in) {
    ExchangeText(IDC_MAX_LINK_DEPTH, values_.maxLinkDepth, kLinkDepthChars, in);
    ExchangeCheck(IDC_UNRESOLVED_LINK_DETAIL, values_.unresolvedLinkDetail, in);
}

// The edit holds text, so its leading number is what positions the up-down. Its range here is
// kLinkDepthPosition, while OnNotify steps by kLinkDepthSteps; a change to the limits has to
// consider both.
void CPPHTML::AfterExchange() {
    SetUpSpin(IDC_MAX_LINK_DEPTH_SPIN, LeadingNumber(values_.maxLinkDepth), IDC_MAX_LINK_DEPTH, kLinkDepthPosition);
}

bool CPPHTML::OnNotify(int id, NMHDR* header, LRESULT& result) {
    if (id == IDC_MAX_LINK_DEPTH_SPIN && header->code == UDN_DELTAPOS) {
        result = StepSpinValue(IDC_MAX_LINK_DEPTH_SPIN, IDC_MAX_LINK_DEPTH, *reinterpret_cast<NMUPDOWN*>(header),
                               kLinkDepthSteps);
        return true;
    }
    return CSettingsPage::OnNotify(id, header, result);
}

CPPImages::CPPImages() : CSettingsPage(IDD_IMAGES_PAGE) {}

void CPPImages::Exchange(bool in) {
    ExchangeCheck(IDC_INCLUDE_ALT_TEXT, values_.includeAltText, in);
    ExchangeCheck(IDC_INCLUDE_IMAGES, values_.includeImages, in);
    ExchangeCheck(IDC_SCALE_IMAGES, values_.scaleImages, in);
    ExchangeText(IDC_MAX_WIDTH, values_.maxWidth, kWidthChars, in);
    ExchangeCheck(IDC_IMPROVE_CONTRAST, values_.improveContrast, in);
    ExchangeCheck(IDC_DITHER, values_.dither, in);
}

// The order matters: the second call sets the width edit again, so "Include images" has the last
// word when the page opens.
void CPPImages::AfterExchange() {
    EnableWidthEdit(IsChecked(IDC_SCALE_IMAGES));
    EnableImageOptions(IsChecked(IDC_INCLUDE_IMAGES));
}

bool CPPImages::OnCommand(int id, int code, HWND) {
    if (code != BN_CLICKED) return false;
    if (id == IDC_INCLUDE_IMAGES) {
        EnableImageOptions(IsChecked(IDC_INCLUDE_IMAGES));
        return true;
    }
    if (id == IDC_SCALE_IMAGES) {
        EnableWidthEdit(IsChecked(IDC_SCALE_IMAGES));
        return true;
    }
    return false;
}

// The width edit follows "Include images" too, whatever "Scale images" says.
void CPPImages::EnableImageOptions(bool enable) {
    for (int id : {IDC_IMAGE_OPTIONS, IDC_SCALE_IMAGES, IDC_MAX_WIDTH, IDC_PIXELS_LABEL, IDC_IMPROVE_CONTRAST,
                   IDC_DITHER})
        EnableItem(id, enable);
}

void CPPImages::EnableWidthEdit(bool enable) { EnableItem(IDC_MAX_WIDTH, enable); }

CPPDocText::CPPDocText() : CSettingsPage(IDD_TEXT_PAGE) {}

void CPPDocText::Exchange(bool in) {
    ExchangeCheck(IDC_REMOVE_CR, values_.removeCR, in);
    ExchangeCheck(IDC_REMOVE_LF, values_.removeLF, in);
    ExchangeCheck(IDC_CONVERT_CR_TO_LF, values_.convertCRtoLF, in);
    ExchangeCheck(IDC_CONVERT_SLB_TO_SP, values_.convertSLBtoSP, in);
    ExchangeText(IDC_SLB_TO_SP_COUNT, values_.slbToSpCount, kCountChars, in);
    ExchangeText(IDC_TAB_TO_LB_COUNT, values_.tabToLbCount, kCountChars, in);
    ExchangeText(IDC_TAB_TO_SP_COUNT, values_.tabToSpCount, kCountChars, in);
    // Stored as 0 for none, 1 for line breaks and 2 for spaces.
    ExchangeRadio({IDC_TAB_NONE, IDC_TAB_TO_LB, IDC_TAB_TO_SP}, values_.tabConvert, in);
}

void CPPDocText::AfterExchange() {
    SetUpSpin(IDC_SLB_TO_SP_SPIN, LeadingNumber(values_.slbToSpCount), IDC_SLB_TO_SP_COUNT, kCountRange);
    SetUpSpin(IDC_TAB_TO_LB_SPIN, LeadingNumber(values_.tabToLbCount), IDC_TAB_TO_LB_COUNT, kCountRange);
    SetUpSpin(IDC_TAB_TO_SP_SPIN, LeadingNumber(values_.tabToSpCount), IDC_TAB_TO_SP_COUNT, kCountRange);
    EnableFromCheck(IDC_SLB_TO_SP_COUNT, IDC_SLB_TO_SP_SPIN, IDC_CONVERT_SLB_TO_SP);
    UpdateTabControls();
}

bool CPPDocText::OnCommand(int id, int code, HWND) {
    if (code != BN_CLICKED) return false;
    if (id == IDC_CONVERT_SLB_TO_SP) {
        EnableFromCheck(IDC_SLB_TO_SP_COUNT, IDC_SLB_TO_SP_SPIN, IDC_CONVERT_SLB_TO_SP);
        return true;
    }
    // Choosing one radio button clears another, so a click on any of the three refreshes both
    // count edits.
    if (id == IDC_TAB_NONE || id == IDC_TAB_TO_LB || id == IDC_TAB_TO_SP) {
        UpdateTabControls();
        return true;
    }
    return false;
}

bool CPPDocText::OnNotify(int id, NMHDR* header, LRESULT& result) {
    static const struct {
        int upDown;
        int edit;
    } kSpins[] = {{IDC_SLB_TO_SP_SPIN, IDC_SLB_TO_SP_COUNT},
                  {IDC_TAB_TO_LB_SPIN, IDC_TAB_TO_LB_COUNT},
                  {IDC_TAB_TO_SP_SPIN, IDC_TAB_TO_SP_COUNT}};
    // The code is tested before the header is read as NMUPDOWN, since other notifications carry
    // other structures. Unlisted controls fall through to the base class.
    if (header->code == UDN_DELTAPOS) {
        for (const auto& spin : kSpins) {
            if (spin.upDown != id) continue;
            result = StepSpinValue(spin.upDown, spin.edit, *reinterpret_cast<NMUPDOWN*>(header), kCountRange);
            return true;
        }
    }
    return CSettingsPage::OnNotify(id, header, result);
}

void CPPDocText::UpdateTabControls() {
    EnableFromCheck(IDC_TAB_TO_LB_COUNT, IDC_TAB_TO_LB_SPIN, IDC_TAB_TO_LB);
    EnableFromCheck(IDC_TAB_TO_SP_COUNT, IDC_TAB_TO_SP_SPIN, IDC_TAB_TO_SP);
}

CPPOptions::CPPOptions() : CSettingsPage(IDD_OPTIONS_PAGE) {}

void CPPOptions::Exchange(bool in) {
    // Hard page bounds are stored as 0, soft ones as 1.
    ExchangeRadio({IDC_HARD_PAGE_BOUNDS, IDC_SOFT_PAGE_BOUNDS}, values_.pageBounds, in);
}

CPPAbout::CPPAbout() : PropertyPage(IDD_ABOUT_PAGE) {}

CPSConfigure::CPSConfigure() : PropertySheet(SheetCaption(), 0) {
    // Without an Apply button, edits reach the settings only when the owner calls StoreToSettings.
    SetHeaderFlag(PSH_NOAPPLYNOW, true);
    SetHeaderFlag(PSH_HASHELP, false);
    AddPage(source_);
    AddPage(html_);
    AddPage(images_);
    AddPage(text_);
    AddPage(options_);
    AddPage(about_);
}

// Must run before the sheet is shown, because a page fills its controls from these values when it
// opens. The About page has none.
void CPSConfigure::LoadFromSettings(const ConversionSettings& settings) {
    source_.LoadFromSettings(settings);
    html_.LoadFromSettings(settings);
    images_.LoadFromSettings(settings);
    text_.LoadFromSettings(settings);
    options_.LoadFromSettings(settings);
}

// Reads the pages' values, not their controls, so an edit counts only once its page has been read
// back.
void CPSConfigure::StoreToSettings(ConversionSettings& settings) const {
    source_.StoreToSettings(settings);
    html_.StoreToSettings(settings);
    images_.StoreToSettings(settings);
    text_.StoreToSettings(settings);
    options_.StoreToSettings(settings);
}

}  // namespace tamarack
