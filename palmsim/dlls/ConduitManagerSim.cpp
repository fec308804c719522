// The stand-in Conduit Manager library: HotSync Manager is the simulated one,
// hotsyncsim.exe beside this library.
#include <windows.h>

#include <cstring>
#include <string>

#include "ConduitManager.h"
#include "HandheldStore.h"
#include "SimFolder.h"

namespace {

// Looks the module up by an address inside it, which gives this library; a null module name would
// give the program that loaded it. The reference count is left alone, so nothing has to be
// released.
HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

// Returns 0 when the path was copied, 1 for unusable arguments and 2 when the buffer is too small.
// Sizes include the terminator: "C:\sim\hotsyncsim.exe" has 21 characters and needs 22. On success
// the size is left as the caller gave it.
int32_t GiveHotSyncPath(char* buffer, int* size) {
    if (std::optional<int32_t> fault = palmsim::TakeFault(palmsim::SimFile(palmsim::kFaultsFileName), "GetHotSyncPath")) {
        palmsim::AppendTrace("condmgr", "GetHotSyncPath -> " + std::to_string(*fault) + " (scripted)");
        return *fault;
    }
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(ThisModule(), path, sizeof(path));
    std::string program(path, length);
    program = program.substr(0, program.find_last_of('\\') + 1) + "hotsyncsim.exe";
    int32_t result = 0;
    if (!buffer || !size || *size <= 0) {
        result = 1;
    } else if (program.size() + 1 > static_cast<size_t>(*size)) {
        *size = static_cast<int>(program.size() + 1);  // what it would take
        result = 2;
    } else {
        std::memcpy(buffer, program.c_str(), program.size() + 1);
    }
    palmsim::AppendTrace("condmgr", "GetHotSyncPath -> " + std::to_string(result));
    return result;
}

}  // namespace

extern "C" int32_t PALM_CALL ConduitManagerGetHotSyncPath(char* buffer, int* size) {
    return palmsim::Guarded(1, [&] { return GiveHotSyncPath(buffer, size); });
}
