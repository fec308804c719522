#pragma once
// One e-book conversion's input, as the plug-in fills it from its settings.
#include <cstdint>

#include "HostIo.h"

namespace ebook {

constexpr int kDatabaseNameSize = 32;  // 31 characters and a NUL
constexpr std::int32_t kOptionOff = -1;

// The options the engine hands whole to the HTML and image conversions.
struct OptionBlock {
    std::int32_t plainText = 0;
    std::int32_t removeCR = 1;
    std::int32_t removeLF = 0;
    std::int32_t convertCRtoLF = 0;
    std::int32_t singleBreakSpaces = kOptionOff;
    std::int32_t tabLineBreaks = kOptionOff;
    std::int32_t tabSpaces = kOptionOff;
    std::int32_t maxLinkDepth = 3;
    std::int32_t offSiteLinks = 0;
    std::int32_t unresolvedLinkDetail = 0;
    std::int32_t softPageBounds = 0;
    std::int32_t includeImages = 0;
    std::int32_t scaleImages = 1;
    std::uint16_t maxWidth = 156;
    std::int32_t improveContrast = 1;
    std::int32_t dither = 1;
    std::int32_t includeAltText = 1;
};

struct ConversionRequest {
    const HostIoTable* host = nullptr;
    const char* sourcePath = nullptr;
    const char* destinationPath = nullptr;
    char databaseName[kDatabaseNameSize] = {};
    OptionBlock options;
};

}  // namespace ebook
