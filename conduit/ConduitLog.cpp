/*
 * Writes entries to the HotSync log, either text formatted here or a format string that the log
 * library fills in itself.
 */
#include "ConduitLog.h"

#include <cstdarg>
#include <cstdio>

#include "HotSyncLog.h"

namespace gannet {

void LogText(int32_t activity, const char* text) { LogAddPlainEntry(text, activity, 0); }

void LogPrintf(int32_t activity, const char* format, ...) {
    // Room for two full paths and the longest message around them.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts longer text to 1023 characters and still ends it with a NUL.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    LogText(activity, text);
}

void LogFormatted(int32_t activity, const char* format, const char* argument) {
    if (argument)
        LogAddFormattedEntry(activity, 0, format, argument);
    else
        LogAddFormattedEntry(activity, 0, format);
}

}  // namespace gannet
