// The library's exports: Convert for native callers, SetPluginDirectory,
// and the Java native method of corvale.server.translate.Lodestow.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>

#include "BridgeLock.h"
#include "ConvertArguments.h"
#include "JavaEntry.h"
#include "PluginExports.h"
#include "PluginHost.h"

namespace {

// Convert also returns 1 for refused arguments, so the result alone does not tell that case from a
// missing plug-in; the message does.
constexpr int kNoPlugin = 1;
constexpr int kNoConvertExport = 2;

int LS_PLUGIN_CALL DefaultProgressCallback(int, int, const char*) { return true; }

// S_FALSE passes SUCCEEDED, so a thread that already had COM is balanced too. A failure, such as a
// thread in the other apartment model, added no count and must not be balanced.
bool InitialiseCom() { return SUCCEEDED(CoInitialize(nullptr)); }
void UninitialiseCom() { CoUninitialize(); }

// Converts in two passes, the first to measure and check, the second to write. The length is given
// explicitly, so size counts no terminator. Empty text would measure 0 and be refused, but the
// Java entry takes its ASCII path for that and does not come here.
bool ToAnsi(const std::u16string& text, std::string& ansi) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
    const int units = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    // With best fit off, a character the code page lacks sets usedDefault and is refused; a
    // lookalike in its place would name a different file.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return false;
    ansi.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, ansi.data(), size, nullptr, nullptr);
    return true;
}

int ConvertFromJava(const char* sourceFolder, const char* destinationFolder, const char* fileName);

}  // namespace

extern "C" {

// A caller's message buffer must hold kPluginMessageSize bytes. A null message or progress is
// replaced, so the code below can use both unchecked.
int __cdecl Convert(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                    int /*unused*/, ProgressCallback progress) {
    std::lock_guard<std::recursive_mutex> hold(BridgeLock());
    char localMessage[kPluginMessageSize];
    if (!message) message = localMessage;
    if (!progress) progress = DefaultProgressCallback;
    message[0] = '\0';

    ConvertArguments arguments;
    if (!PrepareConvertArguments(sourceFolder, destinationFolder, fileName, arguments, message)) return 1;
    HMODULE plugin = FindPluginForExtension(arguments.extension);
    if (!plugin) {
        std::snprintf(message, kPluginMessageSize, "Unable to find plugin to convert %s using extenion %s", fileName,
                      arguments.extension);
        return kNoPlugin;
    }
    auto convert = PluginExport<ConvertFn>(plugin, "Convert");
    if (!convert) {
        std::snprintf(message, kPluginMessageSize,
                      "ERROR: unable to find a conversion function in the dll to convert %s.", fileName);
        return kNoConvertExport;
    }
    // The folders passed on are the copies that end in a backslash; the file name is still the
    // caller's own pointer.
    return RunConversion(convert, arguments.sourceFolder, arguments.destinationFolder, fileName, message, progress);
}

BOOL __cdecl SetPluginDirectory(const char* folder) {
    std::lock_guard<std::recursive_mutex> hold(BridgeLock());
    // The thread keeps COM initialised afterwards, as the plug-ins loaded
    // here expect; a count it already had is balanced, never torn down.
    const HRESULT com = CoInitialize(nullptr);
    // The lock is held here, so no other thread can be inside a conversion while its plug-in is
    // unloaded.
    UnloadPlugins();
    LoadPlugins(folder, false);
    // S_OK keeps the new count, S_FALSE goes back to the count the thread had, and a failure added
    // none to give back.
    if (com == S_FALSE) CoUninitialize();
    return FALSE;
}

jni::Long LS_JNICALL Java_corvale_server_translate_Lodestow_convertToPDB(jni::Env* env, jni::Object,
                                                                        jni::String sourceFolder,
                                                                        jni::String destinationFolder,
                                                                        jni::String fileName, jni::String unused) {
    std::lock_guard<std::recursive_mutex> hold(BridgeLock());
    // ConvertFromJava ends in Convert, which takes the lock a second time on this thread; the
    // recursive mutex allows it.
    static const JavaEntryServices services{InitialiseCom, UninitialiseCom, ToAnsi, ConvertFromJava};
    const jni::String strings[4] = {sourceFolder, destinationFolder, fileName, unused};
    return RunJavaEntry(env, strings, services);
}

}  // extern "C"

namespace {

int ConvertFromJava(const char* sourceFolder, const char* destinationFolder, const char* fileName) {
    // The message is not passed back to Java.
    char message[kPluginMessageSize];
    // The 2 lands in Convert's unused parameter and has no effect.
    return Convert(sourceFolder, destinationFolder, fileName, message, 2, DefaultProgressCallback);
}

}  // namespace
