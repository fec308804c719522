#pragma once
// The host services every part of the e-book engine works through: files,
// temporary files, memory and progress. The engine never touches the
// operating system itself, so the same code runs inside the plug-in, in the
// native tests and under the fuzzers.
#include <cstdint>

namespace ebook {

// A file of the host. Each host has its own representation; the engine only
// passes the pointer back.
struct HostFile;

enum OpenMode : int {
    kOpenRead = 0,       // an existing file, read only
    kOpenCreate = 1,     // created or emptied, read and write
    kOpenReadWrite = 2,  // opened or created, read and write
};

enum SeekOrigin : int { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

enum ProgressStage : int {
    kStageHtmlStart = 0,
    kStageImagePass = 1,
    kStageExtraRecords = 2,
    kStageWriteAfterHtml = 3,
    kStageDocImport = 4,
    kStagePlainText = 5,
    kStageWriteAfterText = 6,
    kStageLinkedDocument = 7,
    kStageImage = 8,
    kStagePercent = 9,  // the argument points to an int32_t percentage
};

struct HostIoTable {
    void* userData;
    HostFile* (*open)(void* user, const char* path, int mode);
    int (*close)(void* user, HostFile* file);
    std::int32_t (*seek)(void* user, HostFile* file, std::int32_t distance, int origin);
    std::int32_t (*read)(void* user, HostFile* file, std::int32_t count, void* buffer);
    std::int32_t (*write)(void* user, HostFile* file, std::int32_t count, const void* buffer);
    HostFile* (*temporaryFile)(void* user);
    void* (*allocate)(void* user, std::uint32_t size);
    int (*free)(void* user, void* block);
    // A zero answer asks the engine to cancel.
    int (*progress)(void* user, int stage, void* argument);
};

// Results of ConvertDocument.
enum EngineResult : int {
    kEngineSuccess = 0,
    kEngineCancelled = 100,
    kEngineSourceNotOpened = 102,
    kEngineDestinationNotCreated = 103,
    kEngineTemporaryStreamFailed = 104,
    kEngineTextInputFailed = 105,
    kEngineConversionFailed = 106,
    kEngineUnsupportedSource = 107,
};

}  // namespace ebook
