// The exported entry points of every plug-in library, bound by name by the
// host. Each catches everything: an exception unwinding into the host's
// frames, built by another compiler, would end the host's process.
#include <new>

#include "plugins/shell/ExtensionMatch.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/shell/TextBuffers.h"

static_assert(plugin_shell::kMessageBufferSize == kPluginMessageSize);
static_assert(plugin_shell::kPathBufferSize == kPluginPathSize);

using plugin_shell::ThisPlugin;

namespace {

// One identity text into a host buffer; empty when the identity cannot be
// built (out of memory).
char* CopyIdentityText(char* buffer, std::size_t size, const char* plugin_shell::PluginIdentity::*text) {
    try {
        plugin_shell::CopyToBuffer(buffer, size, ThisPlugin().*text);
    } catch (...) {
        plugin_shell::CopyToBuffer(buffer, size, "");
    }
    return buffer;
}

}  // namespace

extern "C" {

char* LS_PLUGIN_CALL GetPluginVersion(char* buffer) {
    return CopyIdentityText(buffer, kPluginVersionSize, &plugin_shell::PluginIdentity::version);
}

char* LS_PLUGIN_CALL GetPluginName(char* buffer) {
    return CopyIdentityText(buffer, kPluginNameSize, &plugin_shell::PluginIdentity::name);
}

int LS_PLUGIN_CALL CanConvert(const char* extension) {
    try {
        return plugin_shell::ExtensionMatches(extension, ThisPlugin().extensions) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

StringArray* LS_PLUGIN_CALL GetConversionList(void) {
    StringArray* list = nullptr;
    try {
        list = new StringArray;
        for (const std::string& extension : ThisPlugin().extensions) list->Add(extension.c_str());
        return list;
    } catch (...) {
        delete list;
        return nullptr;
    }
}

void LS_PLUGIN_CALL Configure(void) {
    try {
        if (auto configure = ThisPlugin().configure) configure();
    } catch (...) {
    }
}

int LS_PLUGIN_CALL Convert(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                           char* message, ProgressCallback progress) {
    try {
        auto convert = ThisPlugin().convert;
        if (convert == nullptr) {
            plugin_shell::WriteMessage(message, "ERROR: this plugin cannot convert files.");
            return 1;
        }
        return convert(sourceFolder, destinationFolder, fileName, message, progress);
    } catch (const std::bad_alloc&) {
        plugin_shell::WriteMessage(message, "ERROR: out of memory.");
    } catch (...) {
        plugin_shell::WriteMessage(message, "ERROR: the conversion failed.");
    }
    return 1;
}

}  // extern "C"

namespace plugin_shell {

HMODULE PluginModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&PluginModule), &module);
    return module;
}

}  // namespace plugin_shell
