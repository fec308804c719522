// The five entry points HotSync Manager looks up by name. Plain C functions,
// caller cleans the stack; nothing thrown inside may reach HotSync Manager.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "ConduitConfigDlg.h"
#include "ConduitRecords.h"

namespace {

const char kConduitName[] = "Lodestow";
constexpr DWORD kConduitVersion = 0x101;

enum ConduitInfoKind : int {
    kInfoName = 0,
    kInfoMfcVersion = 1,
    kInfoDefaultAction = 2,
};
constexpr DWORD kMfcVersion = 0x500;
constexpr DWORD kDefaultActionCustom = 2;

// Results HotSync Manager knows from every conduit.
constexpr long kErrUnknownInfoKind = 0x1070;
constexpr long kErrNoOutputBuffer = 0x1071;
constexpr long kErrBadSize = 0x1073;
constexpr long kErrNoInputRecord = 0x1074;
constexpr long kErrBadInputRecord = 0x1075;
constexpr long kErrNoSizePointer = 0x1077;

// Zero-fills the whole buffer, then copies what fits before the last byte.
void CopyName(char* buffer, size_t size) {
    if (size == 0) return;
    std::memset(buffer, 0, size);
    std::strncpy(buffer, kConduitName, size - 1);
}

int32_t ReadInt32(const void* record, int offset) {
    int32_t value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

void WriteInt32(void* record, int offset, int32_t value) {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

}  // namespace

extern "C" {

long __cdecl GetConduitName(char* buffer, WORD size) {
    if (buffer) CopyName(buffer, size);
    return 0;
}

DWORD __cdecl GetConduitVersion() { return kConduitVersion; }

long __cdecl GetConduitInfo(int kind, void* input, void* output, DWORD* size) {
    if (!output) return kErrNoOutputBuffer;
    if (!size) return kErrNoSizePointer;
    switch (kind) {
    case kInfoName: {
        if (!input) return kErrNoInputRecord;
        // The only request record understood: version 1 of an 80-byte name request.
        if (ReadInt32(input, 0) != 1 || ReadInt32(input, 4) != 80) return kErrBadInputRecord;
        CopyName(static_cast<char*>(output), *size);
        return 0;
    }
    case kInfoMfcVersion:
    case kInfoDefaultAction: {
        if (*size != sizeof(DWORD)) return kErrBadSize;
        DWORD value = kind == kInfoMfcVersion ? kMfcVersion : kDefaultActionCustom;
        std::memcpy(output, &value, sizeof value);
        return 0;
    }
    default:
        return kErrUnknownInfoKind;
    }
}

long __cdecl ConfigureConduit(void* preferences) {
    try {
        gannet::CConduitConfigDlg dialog;
        dialog.action = ReadInt32(preferences, gannet::kPrefSyncTypeOffset) == gannet::kSyncDoNothing
                            ? gannet::CConduitConfigDlg::kDoNothing
                            : gannet::CConduitConfigDlg::kInstallFiles;
        if (dialog.DoModal(GetActiveWindow()) != IDOK) return -1;
        WriteInt32(preferences, gannet::kPrefSyncTypeOffset,
                   dialog.action == gannet::CConduitConfigDlg::kDoNothing ? gannet::kSyncDoNothing
                                                                           : gannet::kSyncInstallFiles);
        WriteInt32(preferences, gannet::kPrefScopeOffset,
                   dialog.setAsDefault ? gannet::kScopePermanent : gannet::kScopeTemporary);
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
