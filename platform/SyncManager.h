#pragma once
// Sync Manager (sync20.dll): a conduit's only way to the handheld during a
// HotSync operation. The first group is imported by ordinal, the rest by
// name. Every function returns 0 for success or a Sync Manager result.
//
// The records are exchanged in memory with a library built for the same
// platform, so they are plain structures; the two fixed-size records that
// conduits read by byte offset are packed to exactly those offsets.
#include <cstddef>
#include <cstdint>

#include "PlatformCall.h"

// Results.
constexpr int32_t kSyncOk = 0;
constexpr int32_t kSyncErrBadArgument = 0x4003;
constexpr int32_t kSyncErrNotFound = 0x4004;
constexpr int32_t kSyncErrBadHandle = 0x4005;
constexpr int32_t kSyncErrWrongDbKind = 0x4006;  // a record write to a resource database or the reverse
constexpr int32_t kSyncErrNotRegistered = 0x4007;
constexpr int32_t kSyncErrNameExists = 0x400B;
constexpr int32_t kSyncErrDatabaseOpen = 0x400D;
constexpr int32_t kSyncErrCannotDelete = 0x400E;
constexpr int32_t kSyncErrTooLarge = 0x4010;  // larger than SyncMaxRemoteRecSize
constexpr int32_t kSyncErrNoMemory = 0x4013;
constexpr int32_t kSyncErrStorageFull = 0x4014;
constexpr int32_t kSyncErrNotSupported = 0x4019;
constexpr int32_t kSyncErrLostConnection = 0x10006410;
// A result with this bit set means the link to the handheld is unusable.
constexpr int32_t kSyncFatalBit = 0x10000000;

// The mode conduits open databases with, and the flags they pass to
// SyncCloseDBEx and SyncReadOpenDbInfo.
constexpr uint8_t kSyncOpenMode = 0x80;

// Database attribute bit: resource database.
constexpr uint16_t kDbAttrResource = 0x0001;

// Create request (ordinal 27).
struct SyncCreateDbRequest {
    uint8_t handle;  // out
    uint8_t cardNo;
    uint16_t flags;  // the database attributes
    uint32_t creator;
    char name[32];
    uint32_t type;
    uint16_t version;
};

// AppInfo block (ordinal 39).
struct SyncAppInfoBlock {
    uint32_t bufferSize;
    uint32_t dataSize;
    const uint8_t* data;
};

// Record write (ordinal 32).
struct SyncRecordWrite {
    uint8_t handle;
    uint8_t attributes;  // record attribute flags (the high four bits of the file's attribute byte)
    int16_t category;
    uint32_t uniqueId;   // 0: the handheld assigns one
    uint32_t recordIndex;
    uint32_t size;
    const uint8_t* data;
};

// Resource write (ordinal 43).
struct SyncResourceWrite {
    uint8_t handle;
    uint8_t reserved;
    uint16_t id;
    uint32_t type;
    uint32_t size;
    const uint8_t* data;
};

// SyncReadOpenDbInfo's request.
struct SyncDbInfoRequest {
    uint8_t flags;  // kSyncOpenMode
    uint8_t handle;
};

#pragma pack(push, 1)

// Information about an open handheld database, 78 bytes. Dates count seconds
// from 1970-01-01.
struct HandheldDbInfo {
    uint16_t attributes;  // kDbAttrResource: resource database
    uint16_t version;
    uint32_t modificationNumber;
    uint32_t creationDate;
    uint32_t modificationDate;
    uint32_t lastBackupDate;
    uint32_t type;
    uint32_t creator;
    uint16_t recordCount;
    uint8_t cardNo;
    uint8_t reserved1;
    char name[32];
    uint8_t reserved2[14];
};

// A memory card of the handheld, 93 bytes; the caller zeroes it and sets cardNo.
struct HandheldCardInfo {
    uint8_t cardNo;
    uint16_t cardVersion;
    uint32_t creationDate;
    uint32_t romSize;
    uint32_t totalRam;  // byte 11
    uint32_t freeRam;   // byte 15
    uint8_t nameLength;
    uint8_t makerLength;
    char name[36];
    char maker[36];
};

#pragma pack(pop)

static_assert(sizeof(HandheldDbInfo) == 78);
static_assert(offsetof(HandheldDbInfo, name) == 32);
static_assert(sizeof(HandheldCardInfo) == 93);
static_assert(offsetof(HandheldCardInfo, totalRam) == 11);
static_assert(offsetof(HandheldCardInfo, freeRam) == 15);

extern "C" {

// By ordinal.
int32_t PALM_CALL SyncRegisterConduit(uint32_t* conduitHandle);                                  // 22
int32_t PALM_CALL SyncUnregisterConduit(uint32_t conduitHandle);                                 // 23
int32_t PALM_CALL SyncOpenDatabase(const char* name, int32_t cardNo, uint8_t* handle, uint8_t mode);  // 26
int32_t PALM_CALL SyncCreateDatabase(SyncCreateDbRequest* request);                              // 27
int32_t PALM_CALL SyncCloseDatabase(uint8_t handle);                                             // 28
int32_t PALM_CALL SyncDeleteDatabase(const char* name, int32_t cardNo);                          // 29
int32_t PALM_CALL SyncWriteRecord(const SyncRecordWrite* record);                                // 32
int32_t PALM_CALL SyncWriteAppInfoBlock(uint8_t handle, const SyncAppInfoBlock* block);         // 39
int32_t PALM_CALL SyncWriteResource(const SyncResourceWrite* resource);                          // 43

// By name.
int32_t PALM_CALL SyncCloseDBEx(uint8_t handle, uint8_t flags);
int32_t PALM_CALL SyncReadOpenDbInfo(const SyncDbInfoRequest* request, HandheldDbInfo* info);
int32_t PALM_CALL SyncMaxRemoteRecSize(uint32_t* size);
// Low 16 bits: the OS major version; high 16 bits: the minor version.
// romVersion may be null.
int32_t PALM_CALL SyncGetHHOSVersion(uint32_t* romVersion);
int32_t PALM_CALL SyncReadSingleCardInfo(HandheldCardInfo* card);
int32_t PALM_CALL SyncRebootSystem(void);
int32_t PALM_CALL SyncYieldCycles(uint16_t maxCycles);
uint16_t PALM_CALL SyncHHToHostWord(uint16_t value);
uint32_t PALM_CALL SyncHHToHostDWord(uint32_t value);
uint16_t PALM_CALL SyncHostToHHWord(uint16_t value);
uint32_t PALM_CALL SyncHostToHHDWord(uint32_t value);

}
