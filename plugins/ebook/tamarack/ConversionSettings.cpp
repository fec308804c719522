/*
 * Keeps the table that ties each registry value name to its settings member, default and range,
 * and builds the engine's option block from filled settings. Defaults, loading and saving all walk
 * this table, so a new setting needs a row here rather than code in each of them.
 * OptionsFromSettings folds each choice and its count into one number, with kOptionOff for a
 * conversion that is not chosen.
 */
#include "ConversionSettings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tamarack {

using S = ConversionSettings;

// The largest 32-bit number. Rows that use -kAny - 1 as their lowest bound reach down to
// -2147483648, so negative values pass the clamp.
constexpr std::int32_t kAny = std::numeric_limits<std::int32_t>::max();

// TabConvert is a choice, not a count: any value other than 1 and 2 already
// leaves tabs alone, as the sheet shows it. A negative MaxLinkDepth means
// "follow every link on the site" and reaches the engine as it is.
const SettingField kSettingFields[kSettingCount] = {
    {"HTMLFiles", &S::htmlFiles, true, 1, 0, 1},
    {"TextFiles", &S::textFiles, true, 0, 0, 1},
    {"MaxLinkDepth", &S::maxLinkDepth, false, 3, -kAny - 1, kHighestLinkDepth},
    {"UnresolvedLinkDetail", &S::unresolvedLinkDetail, true, 0, 0, 1},
    {"IncludeAltText", &S::includeAltText, true, 1, 0, 1},
    {"IncludeImages", &S::includeImages, true, 0, 0, 1},
    {"ScaleImages", &S::scaleImages, true, 1, 0, 1},
    {"MaxWidth", &S::maxWidth, false, 156, 0, kHighestMaxWidth},
    {"ImproveContrast", &S::improveContrast, true, 1, 0, 1},
    {"Dither", &S::dither, true, 1, 0, 1},
    {"RemoveCR", &S::removeCR, true, 1, 0, 1},
    {"RemoveLF", &S::removeLF, true, 0, 0, 1},
    {"ConvertCRtoLF", &S::convertCRtoLF, true, 0, 0, 1},
    {"ConvertSLBtoSP", &S::convertSLBtoSP, true, 0, 0, 1},
    {"SLBtoSPCount", &S::slbToSpCount, false, 1, 0, kHighestBreakCount},
    {"TabConvert", &S::tabConvert, false, 0, -kAny - 1, kAny},
    {"TabToLBCount", &S::tabToLbCount, false, 2, 0, kHighestBreakCount},
    {"TabToSPCount", &S::tabToSpCount, false, 8, 0, kHighestBreakCount},
    {"SoftPageBounds", &S::softPageBounds, true, 0, 0, 1},
};

std::int32_t LoadedValue(const SettingField& field, std::int32_t stored) {
    if (field.isSwitch) return stored != 0 ? 1 : 0;
    // A stored MaxWidth of 70000 becomes 65535 and one of -5 becomes 0, while a MaxLinkDepth of -1
    // stays -1.
    return std::clamp(stored, field.lowest, field.highest);
}

void DefaultSettings(ConversionSettings& settings) {
    // ConversionSettings has no initializers of its own, so a member without a table row would
    // stay indeterminate after this loop.
    for (const SettingField& field : kSettingFields) settings.*field.member = field.defaultValue;
}

bool HasTextFileName(const char* path) {
    std::size_t length = std::strlen(path);
    // Must come before the pointer is formed, or a short path would make it point ahead of the
    // string.
    if (length < 4) return false;
    const char* end = path + length - 4;
    const char* expected = ".txt";
    for (int i = 0; i < 4; ++i) {
        char c = end[i];
        // Only A to Z are folded, by hand, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i]) return false;
    }
    return true;
}

ebook::OptionBlock OptionsFromSettings(const ConversionSettings& s, bool plainText) {
    ebook::OptionBlock o;
    o.plainText = plainText ? 1 : 0;
    o.removeCR = s.removeCR;
    o.removeLF = s.removeLF;
    o.convertCRtoLF = s.convertCRtoLF;
    o.singleBreakSpaces = s.convertSLBtoSP ? s.slbToSpCount : ebook::kOptionOff;
    // At most one of the two tab options is on. With tabConvert 2 and tabToSpCount 8, tabSpaces is
    // 8 and tabLineBreaks is kOptionOff.
    o.tabLineBreaks = s.tabConvert == 1 ? s.tabToLbCount : ebook::kOptionOff;
    o.tabSpaces = s.tabConvert == 2 ? s.tabToSpCount : ebook::kOptionOff;
    o.maxLinkDepth = s.maxLinkDepth;
    o.offSiteLinks = 0;  // links to other sites are never followed
    o.unresolvedLinkDetail = s.unresolvedLinkDetail;
    o.softPageBounds = s.softPageBounds;
    o.includeImages = s.includeImages;
    o.scaleImages = s.scaleImages;
    // Relies on the clamp made at loading: an unclamped 70000 would wrap to 4464 here.
    o.maxWidth = static_cast<std::uint16_t>(s.maxWidth);
    o.improveContrast = s.improveContrast;
    o.dither = s.dither;
    o.includeAltText = s.includeAltText;
    return o;
}

}  // namespace tamarack
