#pragma once
// The exports HotSync Manager calls in a conduit library, bound by name, and
// the records it hands them.
#include <cstddef>
#include <cstdint>

#include "PlatformCall.h"

// Sync types that an install conduit acts on; every other value is a normal run.
constexpr int32_t kSyncTypeInstall = 3;         // what "Install Files" stores
constexpr int32_t kSyncTypeDoNothing = 6;
constexpr int32_t kSyncTypeNoBookkeeping = 7;   // install, keep the installed files

// Given to OpenConduit: the sync type directly followed by the user's
// install folder.
struct HotSyncRunRecord {
    int32_t syncType;
    char installFolder[260];
};

// Given to ConfigureConduit. HotSync Manager's own fields come first; the
// conduit reads and writes only the two at their fixed offsets.
struct ConduitPreferenceRecord {
    uint8_t managerFields[516];
    int32_t preferenceScope;  // 1 every HotSync operation, 2 the next one only
    int32_t syncType;
};
static_assert(sizeof(HotSyncRunRecord) == 264);
static_assert(offsetof(ConduitPreferenceRecord, preferenceScope) == 516);
static_assert(offsetof(ConduitPreferenceRecord, syncType) == 520);

// GetConduitInfo's input record for kind 0 (the conduit's name).
struct ConduitNameRequest {
    int32_t version;        // 1
    int32_t maxNameLength;  // 80
};

// HotSync Manager's progress function; an install conduit does not use it.
using HotSyncProgressFn = int32_t(PALM_CALL*)(const char* text, int32_t percent);

using OpenConduitFn = int32_t(PALM_CALL*)(HotSyncProgressFn progress, HotSyncRunRecord* run);
using GetConduitNameFn = int32_t(PALM_CALL*)(char* buffer, uint16_t size);
using GetConduitVersionFn = uint32_t(PALM_CALL*)(void);
using GetConduitInfoFn = int32_t(PALM_CALL*)(int32_t kind, void* input, void* output, uint32_t* outputSize);
using ConfigureConduitFn = int32_t(PALM_CALL*)(ConduitPreferenceRecord* preferences);
