#pragma once
// HTML snippets through the builder and the handlers, with what they wrote
// read back from the streams.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ConversionRequest.h"
#include "DocumentBuilder.h"
#include "TestHost.h"

namespace ebook::test {

struct StyleChange {
    std::uint32_t offset;
    TextStyle style;
};

struct ParsedHtml {
    std::string text;
    std::vector<StyleChange> styles;
    std::vector<DocumentObject> objects;
    Bytes documentStream;  // what the steps wrote there
    bool outputFailed = false;
    bool inputFailed = false;
};

ParsedHtml ParseSnippet(const std::string& html, const OptionBlock& options = {},
                        const HtmlSteps* steps = nullptr);

// The style in force at a text offset.
TextStyle StyleAt(const ParsedHtml& parsed, std::uint32_t offset);

std::string TextOf(const Bytes& bytes);

}  // namespace ebook::test
