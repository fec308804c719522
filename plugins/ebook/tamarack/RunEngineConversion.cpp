/*
 * Runs one conversion from start to end: it loads the settings, chooses the database name, fills
 * the request, calls the engine and turns the result code into text for the host. Progress comes
 * back through ReportStage, MapProgressStage and ReportToHost to the host's callback. The request
 * points at local objects and at the caller's strings, so these must stay alive until
 * ConvertDocument returns.
 */
#include "RunEngineConversion.h"

#include <windows.h>

#include <cstdio>

#include "ConvertDocument.h"
#include "DatabaseName.h"
#include "ProgressMap.h"
#include "Resource.h"
#include "SettingsRegistry.h"
#include "Win32HostIo.h"
#include "plugins/shell/PluginShell.h"

namespace tamarack {
namespace {

// The outcome texts are cut shorter than the host's buffer.
constexpr int kOutcomeTextSize = 128;

// The sink is the address of a variable holding the callback, not the callback itself, hence the
// extra dereference.
void ReportToHost(void* sink, int position, const char* context) {
    (*static_cast<ProgressCallback*>(sink))(position, 100, context);
}

// The cast relies on userData pointing at the ProgressState set up in RunEngineConversion.
int ReportStage(void* user, int stage, void* argument) {
    return MapProgressStage(*static_cast<ProgressState*>(user), stage, argument);
}

}  // namespace

unsigned MessageIdForResult(int result) {
    switch (result) {
    case ebook::kEngineSuccess: return IDS_CONVERSION_DONE;
    case ebook::kEngineCancelled: return IDS_CONVERSION_CANCELED;
    case ebook::kEngineSourceNotOpened: return IDS_SOURCE_NOT_OPENED;
    case ebook::kEngineDestinationNotCreated: return IDS_DESTINATION_NOT_OPENED;
    case ebook::kEngineTemporaryStreamFailed: return IDS_TEMPORARY_NOT_OPENED;
    case ebook::kEngineTextInputFailed: return IDS_PREPROCESSING_FAILED;
    case ebook::kEngineConversionFailed: return IDS_CONVERSION_FAILED;
    case ebook::kEngineUnsupportedSource: return IDS_UNSUPPORTED_SOURCE;
    // Any code without its own text is shown as a fatal error, so there is an id for each result.
    default: return IDS_FATAL_ERROR;
    }
}

int RunEngineConversion(const std::string& sourcePath, const std::string& destinationPath,
                        const std::string& baseName, char* message, ProgressCallback progress) {
    ConversionSettings settings;
    LoadSettings(settings);
    const bool plainText = HasTextFileName(sourcePath.c_str());
    if (progress) progress(-1, 100, baseName.c_str());

    ProgressState state;
    state.context = baseName;
    if (progress) {
        state.report = &ReportToHost;
        state.sink = &progress;
    }
    // A copy, because the shared table is constant and this conversion needs its own user data and
    // progress function.
    ebook::HostIoTable host = Win32HostTable();
    host.userData = &state;
    host.progress = &ReportStage;

    // Uses the plain table, whose progress function does nothing, so looking up the name reports
    // nothing to the host.
    const std::string name = ChooseDatabaseName(Win32HostTable(), sourcePath.c_str(), baseName, &ReadHtmlTitle);
    ebook::ConversionRequest request;
    request.host = &host;
    request.sourcePath = sourcePath.c_str();
    request.destinationPath = destinationPath.c_str();
    // Cuts the name to the field if needed and always terminates it.
    std::snprintf(request.databaseName, sizeof request.databaseName, "%s", name.c_str());
    request.options = OptionsFromSettings(settings, plainText);
    const int result = ebook::ConvertDocument(request, Win32Environment());

    char text[kOutcomeTextSize] = "";
    // If the text cannot be loaded, the host gets an empty message, and the return value alone
    // tells the outcome.
    if (LoadStringA(plugin_shell::PluginModule(), MessageIdForResult(result), text, sizeof text) <= 0) text[0] = 0;
    std::snprintf(message, kPluginMessageSize, "%s", text);
    // A cancelled conversion also counts as 1.
    return result == ebook::kEngineSuccess ? 0 : 1;
}

}  // namespace tamarack
