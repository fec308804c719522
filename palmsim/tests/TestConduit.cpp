// A trivial install conduit for the simulated HotSync Manager: it records how
// it was called in conduit.txt of the simulation folder, writes one database
// to the handheld and a few log entries.
#include <windows.h>

#include <objbase.h>

#include <cstring>
#include <string>

#include "ConduitEntry.h"
#include "HotSyncLog.h"
#include "PalmDesktopCommon.h"
#include "PalmDesktopNames.h"
#include "SimFolder.h"
#include "SyncManager.h"

namespace {

// Each conduit export appends its name and the arguments of interest to conduit.txt, so a test can
// compare both order and values. OpenConduit does the real work through the Sync Manager, in a
// fixed order: register, create and fill the database, log, unregister. ConfigureConduit answers
// by changing the caller's record.
void Record(const std::string& line) { palmsim::AppendLine(palmsim::SimFile("conduit.txt"), line); }

// Returns the first failing result, or kSyncOk. If the name is taken, creation fails and there is
// no handle to close; after a failed write the database is still closed.
int32_t WriteGreeting(const std::string& folder) {
    SyncCreateDbRequest request{};
    std::strcpy(request.name, "Test Conduit DB");
    request.type = 0x44415441;     // DATA
    request.creator = 0x4C735463;  // LsTc
    request.version = 1;
    int32_t result = SyncCreateDatabase(&request);
    if (result != kSyncOk) return result;
    std::string text = "hello " + folder;
    SyncRecordWrite record{};
    record.handle = request.handle;
    record.uniqueId = 0x010203;
    // The record points into text, without a terminating zero, so text must live until the write
    // returns.
    record.size = static_cast<uint32_t>(text.size());
    record.data = reinterpret_cast<const uint8_t*>(text.data());
    result = SyncWriteRecord(&record);
    SyncCloseDatabase(request.handle);
    return result;
}

}  // namespace

extern "C" {

int32_t PALM_CALL OpenConduit(HotSyncProgressFn, HotSyncRunRecord* run) {
    // S_FALSE: COM was already initialised on this thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE counts as success and adds a reference too, so it needs its own CoUninitialize.
    if (SUCCEEDED(com)) CoUninitialize();
    bool progressWindow = FindWindowA(nullptr, HOTSYNC_PROGRESS_TITLE) != nullptr;
    Record("OpenConduit type=" + std::to_string(run->syncType) + " folder=" + run->installFolder +
           " com=" + (com == S_FALSE ? "yes" : "no") + " progress=" + (progressWindow ? "yes" : "no"));
    // Leaves before registering, so this type writes neither a database nor a log entry.
    if (run->syncType == kSyncTypeDoNothing) return 0;

    uint32_t conduit = 0;
    int32_t result = SyncRegisterConduit(&conduit);
    if (result != kSyncOk) return result;
    result = WriteGreeting(run->installFolder);
    // A failed greeting is logged as an error, and the run still goes on to the closing entry and
    // the unregistering.
    LogAddFormattedEntry(result ? kLogActivityError : kLogActivityText, 0, "greeting written (%ld)",
                         static_cast<long>(result));
    HandheldCardInfo card{};
    if (SyncReadSingleCardInfo(&card) == kSyncOk)
        LogAddFormattedEntry(kLogActivityText, 0, "Free RAM: %ld, Total RAM: %ld", static_cast<long>(card.freeRam),
                             static_cast<long>(card.totalRam));
    LogAddPlainEntry("Test conduit", kLogActivityConduitDone, 0);
    SyncUnregisterConduit(conduit);
    return result;
}

int32_t PALM_CALL GetConduitName(char* buffer, uint16_t size) {
    Record("GetConduitName " + std::to_string(size));
    // Copies at most size - 1 characters and adds the zero, which is why a size of 0 must be
    // skipped.
    if (size > 0) lstrcpynA(buffer, "Test Conduit", size);
    return 0;
}

uint32_t PALM_CALL GetConduitVersion(void) {
    Record("GetConduitVersion");
    return 0x101;
}

// The output buffers stay untouched, so the caller sees whatever it put there beforehand.
int32_t PALM_CALL GetConduitInfo(int32_t kind, void*, void*, uint32_t*) {
    Record("GetConduitInfo " + std::to_string(kind));
    return 0x1070;
}

int32_t PALM_CALL ConfigureConduit(ConduitPreferenceRecord* preferences) {
    Record("ConfigureConduit type=" + std::to_string(preferences->syncType) +
           " scope=" + std::to_string(preferences->preferenceScope));
    preferences->syncType = kSyncTypeDoNothing;
    preferences->preferenceScope = 1;
    return 0;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Thread attaches, such as the one for the thread that calls OpenConduit, must not repeat the
    // initialisation.
    if (reason == DLL_PROCESS_ATTACH) InitPdcmn5DLL();
    return TRUE;
}
