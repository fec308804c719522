#pragma once
// The engine's entry: one source file to one Leafton database.
#include "ContentConverters.h"
#include "ConversionRequest.h"
#include "DatabaseWriter.h"

namespace ebook {

struct EngineEnvironment {
    const ContentConverters* converters;
    PalmClock clock;
    // The database is written under its scratch name beside the destination
    // (plugins/shell/ScratchFile.h). A conversion that succeeded moves it
    // onto the destination, replacing an older file; one that did not
    // removes it, and an older database of the destination's name stays.
    // The first argument of both is the host table's user data.
    bool (*removeFile)(void* hostUser, const char* path);
    bool (*replaceFile)(void* hostUser, const char* from, const char* to);
};

// Built-in converters, the local clock and the C library's remove and
// rename.
EngineEnvironment DefaultEnvironment();

int ConvertDocument(const ConversionRequest& request);
int ConvertDocument(const ConversionRequest& request, const EngineEnvironment& environment);

int ConvertPlainText(const ConversionRequest& request, HostFile* source, HostFile* textStream);
int CopyDatabase(const HostIoTable& host, HostFile* source, HostFile* destination);

}  // namespace ebook
