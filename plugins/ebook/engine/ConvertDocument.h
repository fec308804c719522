#pragma once
// The engine's entry: one source file to one Leafton database.
#include "ContentConverters.h"
#include "ConversionRequest.h"
#include "DatabaseWriter.h"

namespace ebook {

struct EngineEnvironment {
    const ContentConverters* converters;
    PalmClock clock;
    // Removes the destination of a conversion that did not succeed, so that
    // no half-written database waits to be installed; the first argument is
    // the host table's user data.
    bool (*removeFile)(void* hostUser, const char* path);
};

// Built-in converters, the local clock and the C library's remove.
EngineEnvironment DefaultEnvironment();

int ConvertDocument(const ConversionRequest& request);
int ConvertDocument(const ConversionRequest& request, const EngineEnvironment& environment);

int ConvertPlainText(const ConversionRequest& request, HostFile* source, HostFile* textStream);
int CopyDatabase(const HostIoTable& host, HostFile* source, HostFile* destination);

}  // namespace ebook
