#pragma once
// The conduit's reports: entries of the HotSync log that the user reads
// after the operation.
#include <cstdint>

namespace gannet {

enum LogActivity : int32_t {
    kActivityText = -1,
    kActivityConduitDone = 20,  // the conduit's closing entry
    kActivityError = 22,        // errors and warnings
};

void LogText(int32_t activity, const char* text);
// printf-style, formatted here and written as a plain entry.
void LogPrintf(int32_t activity, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Left to the log library to format, with at most one string argument
// (null when the format takes none).
void LogFormatted(int32_t activity, const char* format, const char* argument);

}  // namespace gannet
