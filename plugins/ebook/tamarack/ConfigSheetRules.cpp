/*
 * Copies values between the conversion settings and the sheet's page structs, with one load and
 * one store overload per page, and works out the arrow steps of the number edits. Numbers become
 * decimal text on the way in and go through LeadingNumber on the way back. Storing does not hold
 * numbers to their ranges: StepSpinValue does so for arrow steps, and LoadedValue does so when
 * saved settings are next loaded. The functions touch only their arguments and keep no state
 * between calls.
 */
#include "ConfigSheetRules.h"

#include <limits>

namespace tamarack {
namespace {

// A negative number leaves the text as it was: empty, for a fresh page.
void LoadNumber(std::int32_t setting, std::string& text) {
    if (setting >= 0) text = std::to_string(setting);
}

}  // namespace

void LoadFromSettings(const ConversionSettings& s, SourcePageValues& page) {
    page.htmlFiles = s.htmlFiles;
    page.textFiles = s.textFiles;
}

void LoadFromSettings(const ConversionSettings& s, HtmlPageValues& page) {
    LoadNumber(s.maxLinkDepth, page.maxLinkDepth);
    page.unresolvedLinkDetail = s.unresolvedLinkDetail;
}

void LoadFromSettings(const ConversionSettings& s, ImagesPageValues& page) {
    page.includeAltText = s.includeAltText;
    page.includeImages = s.includeImages;
    page.scaleImages = s.scaleImages;
    LoadNumber(s.maxWidth, page.maxWidth);
    page.improveContrast = s.improveContrast;
    page.dither = s.dither;
}

void LoadFromSettings(const ConversionSettings& s, TextPageValues& page) {
    page.removeCR = s.removeCR;
    page.removeLF = s.removeLF;
    page.convertCRtoLF = s.convertCRtoLF;
    page.convertSLBtoSP = s.convertSLBtoSP;
    LoadNumber(s.slbToSpCount, page.slbToSpCount);
    LoadNumber(s.tabToLbCount, page.tabToLbCount);
    LoadNumber(s.tabToSpCount, page.tabToSpCount);
    // A stored 7 or -1 selects button 0, so after loading one of the three buttons is chosen.
    page.tabConvert = (s.tabConvert >= 0 && s.tabConvert <= 2) ? s.tabConvert : 0;
}

void LoadFromSettings(const ConversionSettings& s, OptionsPageValues& page) {
    page.pageBounds = s.softPageBounds != 0 ? 1 : 0;
}

void StoreToSettings(const SourcePageValues& page, ConversionSettings& s) {
    s.htmlFiles = page.htmlFiles;
    s.textFiles = page.textFiles;
}

void StoreToSettings(const HtmlPageValues& page, ConversionSettings& s) {
    // The field shows a negative depth ("every link") empty: left empty, it
    // keeps the depth the settings hold.
    if (!page.maxLinkDepth.empty()) s.maxLinkDepth = LeadingNumber(page.maxLinkDepth);
    s.unresolvedLinkDetail = page.unresolvedLinkDetail;
}

void StoreToSettings(const ImagesPageValues& page, ConversionSettings& s) {
    s.includeAltText = page.includeAltText;
    s.includeImages = page.includeImages;
    s.scaleImages = page.scaleImages;
    // An emptied width is stored as 0, unlike an emptied link depth, which keeps its old value.
    // The three counts of the text page behave like the width.
    s.maxWidth = LeadingNumber(page.maxWidth);
    s.improveContrast = page.improveContrast;
    s.dither = page.dither;
}

void StoreToSettings(const TextPageValues& page, ConversionSettings& s) {
    s.removeCR = page.removeCR;
    s.removeLF = page.removeLF;
    s.convertCRtoLF = page.convertCRtoLF;
    s.convertSLBtoSP = page.convertSLBtoSP;
    s.slbToSpCount = LeadingNumber(page.slbToSpCount);
    s.tabToLbCount = LeadingNumber(page.tabToLbCount);
    s.tabToSpCount = LeadingNumber(page.tabToSpCount);
    // The index is stored as it stands. Even -1, no button checked, does no harm, because
    // OptionsFromSettings tests only for 1 and 2.
    s.tabConvert = page.tabConvert;
}

void StoreToSettings(const OptionsPageValues& page, ConversionSettings& s) {
    s.softPageBounds = page.pageBounds == 0 ? 0 : 1;
}

std::int32_t LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // Either sign is stepped over, but only '-' sets the flag.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Once past the 32-bit maximum, the value is pinned to 2147483648, so a long run of digits
        // cannot overflow the 64-bit sum. The pin is one above the maximum on purpose: negated, it
        // is exactly the lowest 32-bit number, and left positive it is cut to 2147483647 below.
        if (value > std::numeric_limits<std::int32_t>::max()) value = std::int64_t{1} << 31;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int32_t ClampToRange(std::int64_t value, SpinRange range) {
    if (value < range.low) return range.low;
    if (value > range.high) return range.high;
    return static_cast<std::int32_t>(value);
}

SpinStep StepSpinValue(const std::string& editText, std::int32_t delta, SpinRange range) {
    // The edit is read as at most 15 characters.
    const std::int32_t old = LeadingNumber(editText.substr(0, 15));
    // The sum is made in 64 bits, so a text near 2147483647 plus a positive delta cannot wrap
    // before it is clamped.
    const std::int32_t value = ClampToRange(std::int64_t{old} + delta, range);
    // With the range 0 to 100, a step of +1 from "100" gives 100 again and is refused. From "250"
    // it also gives 100, but that changes the value and is accepted.
    return {value, value == old};
}

}  // namespace tamarack
