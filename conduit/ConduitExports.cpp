// The five entry points HotSync Manager looks up by name. Plain C functions,
// caller cleans the stack; nothing thrown inside may reach HotSync Manager.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ConduitConfigDlg.h"
#include "ConduitEntry.h"
#include "HotSyncRun.h"

namespace {

const char kConduitName[] = "Lodestow";
constexpr uint32_t kConduitVersion = 0x101;

enum ConduitInfoKind : int {
    kInfoName = 0,
    kInfoMfcVersion = 1,
    kInfoDefaultAction = 2,
};
constexpr uint32_t kMfcVersion = 0x500;
constexpr uint32_t kDefaultActionCustom = 2;

// Preference scopes: "Set as default" keeps the action for every HotSync
// operation, otherwise it holds for the next one only.
constexpr int32_t kScopeEveryOperation = 1;
constexpr int32_t kScopeNextOperation = 2;

// Results HotSync Manager knows from every conduit.
constexpr int32_t kErrUnknownInfoKind = 0x1070;
constexpr int32_t kErrNoOutputBuffer = 0x1071;
constexpr int32_t kErrBadSize = 0x1073;
constexpr int32_t kErrNoInputRecord = 0x1074;
constexpr int32_t kErrBadInputRecord = 0x1075;
constexpr int32_t kErrNoSizePointer = 0x1077;

// Zero-fills the whole buffer, then copies what fits before the last byte.
void CopyName(char* buffer, size_t size) {
    if (size == 0) return;
    std::memset(buffer, 0, size);
    std::strncpy(buffer, kConduitName, size - 1);
}

}  // namespace

extern "C" {

// HotSync Manager's progress function is not used: the conduit shows its own window.
int32_t PALM_CALL OpenConduit(HotSyncProgressFn progress, HotSyncRunRecord* run) {
    try {
        char installFolder[sizeof run->installFolder + 1] = "";
        std::memcpy(installFolder, run->installFolder, strnlen(run->installFolder, sizeof run->installFolder));
        return gannet::RunHotSync(run->syncType, installFolder);
    } catch (...) {
        return -1;
    }
}

int32_t PALM_CALL GetConduitName(char* buffer, uint16_t size) {
    if (buffer) CopyName(buffer, size);
    return 0;
}

uint32_t PALM_CALL GetConduitVersion() { return kConduitVersion; }

int32_t PALM_CALL GetConduitInfo(int32_t kind, void* input, void* output, uint32_t* size) {
    if (!output) return kErrNoOutputBuffer;
    if (!size) return kErrNoSizePointer;
    switch (kind) {
    case kInfoName: {
        if (!input) return kErrNoInputRecord;
        // The only request record understood: version 1 of an 80-byte name request.
        const auto* request = static_cast<const ConduitNameRequest*>(input);
        if (request->version != 1 || request->maxNameLength != 80) return kErrBadInputRecord;
        CopyName(static_cast<char*>(output), *size);
        return 0;
    }
    case kInfoMfcVersion:
    case kInfoDefaultAction: {
        if (*size != sizeof(uint32_t)) return kErrBadSize;
        uint32_t value = kind == kInfoMfcVersion ? kMfcVersion : kDefaultActionCustom;
        std::memcpy(output, &value, sizeof value);
        return 0;
    }
    default:
        return kErrUnknownInfoKind;
    }
}

int32_t PALM_CALL ConfigureConduit(ConduitPreferenceRecord* preferences) {
    try {
        using gannet::CConduitConfigDlg;
        CConduitConfigDlg dialog;
        dialog.action = preferences->syncType == kSyncTypeDoNothing ? CConduitConfigDlg::kDoNothing
                                                                    : CConduitConfigDlg::kInstallFiles;
        if (dialog.DoModal(GetActiveWindow()) != IDOK) return -1;
        preferences->syncType = dialog.action == CConduitConfigDlg::kDoNothing ? kSyncTypeDoNothing : kSyncTypeInstall;
        preferences->preferenceScope = dialog.setAsDefault ? kScopeEveryOperation : kScopeNextOperation;
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // extern "C"

// The exports keep exactly the types HotSync Manager calls them with.
static_assert(std::is_same_v<decltype(&OpenConduit), OpenConduitFn>);
static_assert(std::is_same_v<decltype(&GetConduitName), GetConduitNameFn>);
static_assert(std::is_same_v<decltype(&GetConduitVersion), GetConduitVersionFn>);
static_assert(std::is_same_v<decltype(&GetConduitInfo), GetConduitInfoFn>);
static_assert(std::is_same_v<decltype(&ConfigureConduit), ConfigureConduitFn>);
