#pragma once
// The nineteen user settings of the e-book plug-in and the option block a
// conversion takes from them.
#include <cstdint>

#include "ConversionRequest.h"

namespace tamarack {

struct ConversionSettings {
    std::int32_t htmlFiles;
    std::int32_t textFiles;
    std::int32_t maxLinkDepth;
    std::int32_t unresolvedLinkDetail;
    std::int32_t includeAltText;
    std::int32_t includeImages;
    std::int32_t scaleImages;
    std::int32_t maxWidth;
    std::int32_t improveContrast;
    std::int32_t dither;
    std::int32_t removeCR;
    std::int32_t removeLF;
    std::int32_t convertCRtoLF;
    std::int32_t convertSLBtoSP;
    std::int32_t slbToSpCount;
    std::int32_t tabConvert;
    std::int32_t tabToLbCount;
    std::int32_t tabToSpCount;
    std::int32_t softPageBounds;
};

// The highest counts the configuration sheet lets the user reach. A value
// from the registry is clamped into the sheet's range, so that a stray value
// cannot make one tab write gigabytes of spaces.
constexpr std::int32_t kHighestLinkDepth = 20000;  // the link-depth arrows step up to here
constexpr std::int32_t kHighestBreakCount = 100;   // spaces or line breaks per line break or tab
// The sheet's width edit takes five digits, but a conversion carries the
// width in 16 bits.
constexpr std::int32_t kHighestMaxWidth = 0xFFFF;

// The registry value of each setting, in the order they are read and written,
// with the range a loaded value is clamped into.
struct SettingField {
    const char* valueName;
    std::int32_t ConversionSettings::*member;
    bool isSwitch;  // stored as 0 or 1
    std::int32_t defaultValue;
    std::int32_t lowest;
    std::int32_t highest;
};

constexpr int kSettingCount = 19;
extern const SettingField kSettingFields[kSettingCount];

void DefaultSettings(ConversionSettings& settings);

// A value as loaded: a switch becomes 0 or 1, a number is clamped into its
// field's range.
std::int32_t LoadedValue(const SettingField& field, std::int32_t stored);

// Whether a path names a plain-text file: it ends in ".txt", in any case.
bool HasTextFileName(const char* path);

ebook::OptionBlock OptionsFromSettings(const ConversionSettings& settings, bool plainText);

}  // namespace tamarack
