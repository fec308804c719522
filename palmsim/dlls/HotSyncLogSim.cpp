// The stand-in HotSync log: every entry becomes one line "<activity> <text>"
// of hotsync.log in the simulation folder, a line break inside the text
// written as the two characters \n.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "HotSyncLog.h"
#include "SimFolder.h"

namespace {

int32_t AddEntry(int32_t activity, const std::string& text) {
    std::string line = std::to_string(activity) + "\t";
    for (char c : text) {
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    return palmsim::AppendLine(palmsim::SimFile(palmsim::kLogFileName), line) ? 0 : 1;
}

}  // namespace

extern "C" {

int32_t PALM_CALL LogAddPlainEntry(const char* text, int32_t activity, int32_t options) {
    return palmsim::Guarded(1, [&] { return AddEntry(activity, text ? text : ""); });
}

int32_t PALM_CALL LogAddFormattedEntry(int32_t activity, int32_t options, const char* format, ...) {
    if (!format) return 1;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    int32_t result = palmsim::Guarded(1, [&] {
        std::string text;
        if (length > 0) {
            std::vector<char> buffer(static_cast<size_t>(length) + 1);
            std::vsnprintf(buffer.data(), buffer.size(), format, args);
            text.assign(buffer.data(), static_cast<size_t>(length));
        }
        return AddEntry(activity, text);
    });
    va_end(args);
    return result;
}

}  // extern "C"
