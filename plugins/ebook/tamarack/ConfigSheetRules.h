#pragma once
// What the pages of the configuration sheet hold, and how those values
// meet the settings: switches as check states, numbers as decimal texts,
// the tab and page-bound choices as radio indexes. Portable, so the rules
// are tested without windows.
#include <cstdint>
#include <string>

#include "ConversionSettings.h"

namespace tamarack {

struct SourcePageValues {
    std::int32_t htmlFiles = 0;
    std::int32_t textFiles = 0;
};

struct HtmlPageValues {
    std::string maxLinkDepth;
    std::int32_t unresolvedLinkDetail = 0;
};

struct ImagesPageValues {
    std::int32_t includeAltText = 0;
    std::int32_t includeImages = 0;
    std::int32_t scaleImages = 0;
    std::string maxWidth;
    std::int32_t improveContrast = 0;
    std::int32_t dither = 0;
};

struct TextPageValues {
    std::int32_t removeCR = 0;
    std::int32_t removeLF = 0;
    std::int32_t convertCRtoLF = 0;
    std::int32_t convertSLBtoSP = 0;
    std::string slbToSpCount;
    std::string tabToLbCount;
    std::string tabToSpCount;
    std::int32_t tabConvert = -1;  // radio index; -1: none checked
};

struct OptionsPageValues {
    std::int32_t pageBounds = -1;  // 0 hard, 1 soft; -1: none checked
};

// The longest texts the number edits take.
constexpr int kLinkDepthChars = 5;
constexpr int kWidthChars = 5;
constexpr int kCountChars = 3;

// Up-down ranges: the position given at start, and the values the arrows
// step through (the link depth's arrows go past the control's own range).
struct SpinRange {
    std::int32_t low;
    std::int32_t high;
};
constexpr SpinRange kLinkDepthPosition{0, 999};
constexpr SpinRange kLinkDepthSteps{0, kHighestLinkDepth};
constexpr SpinRange kCountRange{0, kHighestBreakCount};

void LoadFromSettings(const ConversionSettings& settings, SourcePageValues& page);
void LoadFromSettings(const ConversionSettings& settings, HtmlPageValues& page);
void LoadFromSettings(const ConversionSettings& settings, ImagesPageValues& page);
void LoadFromSettings(const ConversionSettings& settings, TextPageValues& page);
void LoadFromSettings(const ConversionSettings& settings, OptionsPageValues& page);
void StoreToSettings(const SourcePageValues& page, ConversionSettings& settings);
void StoreToSettings(const HtmlPageValues& page, ConversionSettings& settings);
void StoreToSettings(const ImagesPageValues& page, ConversionSettings& settings);
void StoreToSettings(const TextPageValues& page, ConversionSettings& settings);
void StoreToSettings(const OptionsPageValues& page, ConversionSettings& settings);

// The decimal number at the start of a text (after white space, with an
// optional sign), saturated to 32 bits; 0 when there is none.
std::int32_t LeadingNumber(const std::string& text);

std::int32_t ClampToRange(std::int64_t value, SpinRange range);

// One arrow step of an up-down over its edit's text: the new value, and
// whether the step changes nothing and is refused.
struct SpinStep {
    std::int32_t value;
    bool refused;
};
SpinStep StepSpinValue(const std::string& editText, std::int32_t delta, SpinRange range);

}  // namespace tamarack
