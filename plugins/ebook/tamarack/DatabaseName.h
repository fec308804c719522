#pragma once
// The name the converted database carries on the handheld.
#include <string>

#include "ConversionRequest.h"
#include "HostIo.h"

namespace tamarack {

// Finds an HTML document's title: true with the title (possibly empty) or
// false when none can be found.
using TitleReader = bool (*)(const ebook::HostIoTable& host, const char* path, std::string& title);

// The title of an HTML document through GetHtmlTitle, at most 31 characters.
bool ReadHtmlTitle(const ebook::HostIoTable& host, const char* path, std::string& title);

// A Doc or Leafton source keeps its own database name; otherwise the HTML
// title when there is one, else the base name. At most 31 characters.
std::string ChooseDatabaseName(const ebook::HostIoTable& host, const char* sourcePath, const std::string& baseName,
                               TitleReader readTitle);

}  // namespace tamarack
