/*
 * Installs the queued .PRC, .PDB and .PQA files on the handheld, with one pass of
 * InstallFilesByExtension per extension. For each file InstallDatabaseFile reads the header, and
 * InstallDatabase creates the database and writes its AppInfo block and entries. With bookkeeping
 * on, an installed file is stamped with what the handheld reports and, when the pass ends, moved
 * to a separate backup folder or deleted. A failed file is logged and the pass goes on, unless the
 * result is fatal. The reset flag outlives these calls, so a caller clears it before a run and
 * reads it afterwards.
 */
#include "HandheldInstaller.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ConduitLog.h"
#include "ConduitProgressDlg.h"
#include "PalmDesktopNames.h"
#include "PathString.h"
#include "SyncManager.h"
#include "SyncServices.h"
#include "palmdb/DesktopStamp.h"
#include "palmdb/PalmDatabaseFile.h"

namespace gannet {

namespace {

// Set by a database that needs a reset and cleared only by ClearResetRequest, so later files in
// the run can't undo an earlier request.
bool g_resetRequested = false;

constexpr const char* kScratchFolderName = "temp007";
// Searched in this order, so .PRC files go to the handheld before .PDB and .PQA files.
const char* const kInstallExtensions[] = {".PRC", ".PDB", ".PQA"};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// What the installer learnt of one file: enough to name its backup copy.
struct InstalledDatabase {
    std::string name;
    uint16_t attributes = 0;
};

// strnlen stops at 32, so a name that fills the whole field without a NUL is still read correctly.
std::string NameOf(const char (&field)[32]) { return std::string(field, strnlen(field, sizeof field)); }

void LogSyncErrorHint(int32_t result) {
    if (result == kSyncErrNoMemory || result == kSyncErrStorageFull)
        LogText(kActivityError, "Handheld memory may be low");
    else if (result == kSyncErrLostConnection)
        LogText(kActivityError, "Connection to handheld may be lost");
}

int32_t CreateDatabase(SyncCreateDbRequest& request) {
    return RetryOnLostConnection([&] { return SyncCreateDatabase(&request); });
}

int32_t DeleteDatabase(const char* name) {
    return RetryOnLostConnection([&] { return SyncDeleteDatabase(name, 0); });
}

// Creates the handheld database, replacing an older one of the same name.
// A resource database that may install over an undeletable older copy is
// created under its name followed by a space, and the handheld reset so the
// new copy takes over.
int32_t CreateReplacing(SyncCreateDbRequest& request, bool resource) {
    int32_t result = CreateDatabase(request);
    // Success and errors other than an existing name end here; what follows deals with the older
    // copy. If that can be deleted, the create is repeated under the same name.
    if (result != kSyncErrNameExists) return result;
    int32_t deleted = DeleteDatabase(request.name);
    if (deleted == kSyncOk) return CreateDatabase(request);
    // Record databases, and resource databases without this flag, fail with the delete error
    // instead of installing beside the old copy.
    if (!resource || !(request.flags & palmdb::kAttrOkToInstallNewer)) return deleted;
    size_t length = std::strlen(request.name);
    // "Foo" becomes "Foo " in the request itself, so the caller sees the name really used. A name
    // with no room for the space and its NUL is tried again unchanged.
    if (length < sizeof request.name - 1) {
        request.name[length] = ' ';
        request.name[length + 1] = '\0';
    }
    result = CreateDatabase(request);
    if (result == kSyncOk) g_resetRequested = true;
    return result;
}

// Reading failures past the header, in the installer's own words.
int32_t RefuseEntries(palmdb::ReadStatus status, bool resource, const char* name) {
    if (status == palmdb::ReadStatus::kTooManyEntries) {
        LogText(kActivityError, "WARNING: unable to allocate memory for record headers!");
    } else {
        LogPrintf(kActivityError, "ERROR: while reading %s header for %s. File may be corrupt.",
                  resource ? "resource" : "record", name);
    }
    return kInstallerFailure;
}

// Rebuilds one database on the handheld: resource and record databases
// differ only in their entries and in the reset bits resources carry.
int32_t InstallDatabase(palmdb::PalmDatabaseFile& file, CConduitProgressDlg* window, bool& created,
                        char (&createdName)[32]) {
    const palmdb::PdbHeader& header = file.Header();
    const bool resource = file.IsResourceDatabase();
    const char* name = header.name.c_str();

    uint32_t maxRecordSize = 0;
    // The limit is asked for first because both the data buffer and the limits given to
    // ReadEntries depend on it.
    if (RetryOnLostConnection([&] { return SyncMaxRemoteRecSize(&maxRecordSize); }) != kSyncOk) {
        LogText(kActivityError, "ERROR: Unable to read maximum record size information from device.");
        return kInstallerFailure;
    }
    palmdb::Bytes data;
    try {
        // Reserving here makes a shortage of memory show before the create, while an older
        // database of the same name is still in place on the handheld.
        data.reserve(maxRecordSize);
    } catch (const std::bad_alloc&) {
        LogPrintf(kActivityError, "WARNING: unable to allocate temporary memory for %s data!",
                  resource ? "resource" : "record");
        return kInstallerFailure;
    }
    palmdb::ReadLimits limits;
    limits.maxRecordSize = maxRecordSize;
    // The entry list is read before the create for the same reason: a file with a bad list leaves
    // the handheld's copy alone.
    palmdb::ReadStatus status = file.ReadEntries(limits);
    if (status != palmdb::ReadStatus::kOk) return RefuseEntries(status, resource, name);

    SyncCreateDbRequest request{};
    request.cardNo = 0;
    request.flags = header.attributes;
    request.creator = header.creator;
    std::snprintf(request.name, sizeof request.name, "%s", name);
    request.type = header.type;
    request.version = header.version;
    // Asked before the create, so that even a failed install resets.
    if (resource && (header.attributes & palmdb::kAttrResetAfterInstall)) g_resetRequested = true;

    int32_t result = CreateReplacing(request, resource);
    if (result != kSyncOk) {
        if (resource)
            LogPrintf(kActivityError, "ERROR: Unable to create file on handheld: %s (%ld)", name, long(result));
        else
            LogPrintf(kActivityError, "ERROR: Unable to create file on handheld: %s", name);
        return result;
    }
    // From here on the caller must delete the database if the install fails.
    created = true;
    // Copied from the request, not the header, since CreateReplacing may have added a space;
    // cleanup under the header's name would aim at the older copy.
    std::memcpy(createdName, request.name, sizeof createdName);
    const uint8_t handle = request.handle;

    // The AppInfo block counts as one step, so 12 records with such a block give a total of 13.
    window->StartFile(static_cast<int32_t>(file.EntryCount() + (file.HasAppInfo() ? 1 : 0)), name);
    if (file.HasAppInfo()) {
        if (file.ReadAppInfo(data) != palmdb::ReadStatus::kOk) {
            LogPrintf(kActivityError, "ERROR: Unable to read AppInfo data for %s.  File may be corrupt.", name);
            result = kInstallerFailure;
        } else {
            SyncAppInfoBlock block{static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size()),
                                   data.data()};
            // A database without its AppInfo block is not the one the file
            // holds: it fails like a lost entry.
            result = RetryOnLostConnection([&] { return SyncWriteAppInfoBlock(handle, &block); });
            if (result != kSyncOk)
                LogPrintf(kActivityError, "ERROR: unable to write AppInfo data to device for file %s (%ld).", name,
                          long(result));
            else
                window->StepFile();
        }
    }
    // A failed AppInfo block leaves its error in result, so no entries are written and control
    // falls through to the close.
    for (size_t index = 0; result == kSyncOk && index < file.EntryCount(); ++index) {
        const uint32_t size = file.EntrySize(index);
        if (resource && size == 0) continue;  // nothing a handheld resource could hold
        data.clear();
        // A record of size zero has no data to read but is still written, so the handheld keeps
        // the entry.
        if (size != 0 && file.ReadEntryData(index, data) != palmdb::ReadStatus::kOk) {
            LogPrintf(kActivityError, "ERROR: Unable to read %s data for %s.  File may be corrupt.",
                      resource ? "resource" : "record", name);
            result = kInstallerFailure;
            break;
        }
        if (resource) {
            const palmdb::ResourceListEntry& entry = file.Resources()[index];
            SyncResourceWrite write{handle, 0, entry.id, entry.type, size, data.data()};
            result = RetryOnLostConnection([&] { return SyncWriteResource(&write); });
            if (result != kSyncOk) {
                LogPrintf(kActivityError, "ERROR: unable to write resource data (record %d) to device for file %s (%ld).",
                          static_cast<int>(index), name, long(result));
                break;
            }
        } else {
            const palmdb::RecordListEntry& entry = file.Records()[index];
            // The attribute byte holds flags in its high four bits and the category in its low
            // four, so 0x42 goes out as flags 0x40 and category 2.
            SyncRecordWrite write{handle, static_cast<uint8_t>(entry.attributes & 0xF0),
                                  static_cast<int16_t>(entry.attributes & 0x0F), entry.uniqueId, 0, size, data.data()};
            result = RetryOnLostConnection([&] { return SyncWriteRecord(&write); });
            if (result != kSyncOk) {
                LogPrintf(kActivityError, "ERROR: unable to write record data to device for file %s.", name);
                break;
            }
        }
        window->StepFile();
    }
    // The loop leaves by break, not return, so the handle is closed on success and failure alike,
    // before the caller deletes a failed database.
    CloseInstalledDatabase(handle);
    return result;
}

int32_t InstallDatabaseFile(const std::string& path, InstalledDatabase& installed, CConduitProgressDlg* window) {
    installed = InstalledDatabase{};
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        LogPrintf(kActivityError, "WARNING: unable to open file %s", path.c_str());
        return kInstallerFailure;
    }
    palmdb::StdioSource source(file.get());
    palmdb::PalmDatabaseFile database(source);
    if (database.ReadHeader() != palmdb::ReadStatus::kOk) {
        LogPrintf(kActivityError, "ERROR: reading file header for %s.  File may be corrupt.", path.c_str());
        return kInstallerFailure;
    }
    // Filled before the install, so a fatal error can be logged with the database's name.
    installed.name = database.Header().name;
    installed.attributes = database.Header().attributes;

    bool created = false;
    char createdName[32] = "";
    int32_t result = InstallDatabase(database, window, created, createdName);
    if (result != kSyncOk) {
        LogSyncErrorHint(result);
        // No half-built database may stay behind on the handheld.
        if (created) SyncDeleteDatabase(createdName, 0);
    }
    return result;
}

int32_t ReadHandheldDbInfo(const std::string& name, HandheldDbInfo& info) {
    info = HandheldDbInfo{};
    // The name is put in before the open, so a caller whose read-back failed still has it to build
    // the backup name from.
    std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
    uint8_t handle = 0;
    int32_t result = SyncOpenDatabase(name.c_str(), 0, &handle, kSyncOpenMode);
    if (result != kSyncOk) return result;
    SyncDbInfoRequest request{kSyncOpenMode, handle};
    HandheldDbInfo read{};
    result = RetryOnLostConnection([&] { return SyncReadOpenDbInfo(&request, &read); });
    if (result == kSyncOk) info = read;
    // The database is closed even when the read failed, and the read's error is then the one
    // reported.
    int32_t closed = RetryOnLostConnection([&] { return SyncCloseDatabase(handle); });
    return result != kSyncOk ? result : closed;
}

bool ContainsNoCase(std::string text, std::string part) {
    CharLowerA(text.data());
    CharLowerA(part.data());
    return text.find(part) != std::string::npos;
}

// The backup product's conduit keeps the installed files as its own backup.
bool IsBackupConduitRegistered() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, PALM_KEY_HOTSYNC, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    char value[262] = "";
    // One byte less than the buffer, so the last stays zero and ends the text even if the stored
    // value has no NUL.
    DWORD size = 261;
    LONG status = RegQueryValueExA(key, PALM_VALUE_BACKUP_CONDUIT, nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    return ContainsNoCase(value, "Duskwater.dll") || ContainsNoCase(value, "DuskwaterNG.dll");
}

int32_t MoveOneFile(const std::string& source, const std::string& destination) {
    // FALSE lets the copy replace an older backup of the same name. Copying before deleting means
    // that the queued file goes only once its copy exists.
    if (!CopyFileA(source.c_str(), destination.c_str(), FALSE)) {
        LogPrintf(kActivityError, "ERROR: Unable to move file %s to %s (%ld)", source.c_str(), destination.c_str(),
                  static_cast<long>(GetLastError()));
        return kInstallerFailure;
    }
    return DeleteFileA(source.c_str()) ? 0 : kInstallerFailure;
}

int32_t CountFolderEntries(const std::string& folder) {
    int32_t count = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

struct BackupEntry {
    std::string fileName;
    std::string backupName;
};

int32_t InstallFilesByExtension(const std::string& installFolder, const char* extension,
                                const std::string& backupFolder, bool noBookkeeping, CConduitProgressDlg* window) {
    // When both folders are the same, the queued files already lie where backups belong, so they
    // stay there.
    const bool keepBackups = lstrcmpiA(installFolder.c_str(), backupFolder.c_str()) != 0;
    std::vector<BackupEntry> installed;
    int32_t firstFailure = kSyncOk;

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((installFolder + "*" + extension).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            window->NextFile();
            if (lstrcmpiA(found.cFileName, kScratchFolderName) == 0) continue;
            InstalledDatabase database;
            const int32_t result = InstallDatabaseFile(installFolder + found.cFileName, database, window);
            if (result == kSyncOk) {
                // Without bookkeeping the file is left as it was: no stamp, no log entry, no move
                // or delete.
                if (noBookkeeping) continue;
                HandheldDbInfo info;
                // The database is on the handheld whatever the read-back says,
                // so its failure is logged but fails nothing.
                const int32_t readBack = ReadHandheldDbInfo(database.name, info);
                if (readBack == kSyncOk) {
                    // Stamped before the move, so the backup copy carries the handheld's version,
                    // dates and modification number.
                    palmdb::DesktopStamp stamp{info.version, info.creationDate, info.modificationDate,
                                               info.modificationNumber};
                    palmdb::StampDesktopHeader(stamp, (installFolder + found.cFileName).c_str());
                } else if (readBack != kSyncErrNotSupported) {
                    LogPrintf(kActivityError, "Unable to retrieve database info for %s (%ld)", database.name.c_str(),
                              long(readBack));
                }
                LogPrintf(kActivityText, "\t- Installed %s", found.cFileName);
                // Without the handheld's word, the file's own attributes tell its kind.
                uint16_t attributes = readBack == kSyncOk ? info.attributes : database.attributes;
                // The extension follows the kind of database and not the queued file's, so a
                // record database Memo.DB is kept as Memo_DB.PDB even if it came as a .PQA.
                std::string backupName = DbNameToFileName(NameOf(info.name).c_str()) +
                                         ((attributes & kDbAttrResource) ? ".PRC" : ".PDB");
                if (keepBackups) installed.push_back({found.cFileName, backupName});
            } else if (IsFatalResult(result)) {
                LogPrintf(kActivityError, "Fatal error encountered while installing %s (%ld) - exiting.",
                          database.name.c_str(), long(result));
                // A fatal result replaces an earlier ordinary failure, so InstallQueuedFiles sees
                // it and skips the remaining extensions.
                firstFailure = result;
                break;
            } else if (firstFailure == kSyncOk) {
                firstFailure = result;
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }

    // Reached after a fatal stop too, so files installed before it are still taken out of the
    // queue.
    if (keepBackups) {
        const bool move = IsBackupConduitRegistered();
        for (const BackupEntry& entry : installed) {
            if (move)
                MoveOneFile(installFolder + entry.fileName, backupFolder + entry.backupName);
            else
                DeleteFileA((installFolder + entry.fileName).c_str());
        }
    }
    return firstFailure;
}

}  // namespace

void ClearResetRequest() { g_resetRequested = false; }
bool ResetRequested() { return g_resetRequested; }

std::string DbNameToFileName(const char* name) {
    std::string fileName = name;
    for (char& c : fileName) {
        // "My App v1.0" becomes "My_App_v1_0". The cast keeps characters above 0x7F, negative
        // where char is signed, from passing as control codes.
        if (std::strchr("\\/*?\"<>|. :", c) || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    // Windows opens a device for these whatever the folder, so the installed
    // file could never be moved there and would be installed again and again.
    if (IsDeviceName(fileName)) fileName.insert(0, 1, '_');
    return fileName;
}

int32_t InstallQueuedFiles(const char* installFolder, const char* backupFolder, bool noBookkeeping) {
    const int32_t entries = CountFolderEntries(installFolder);
    // An empty folder ends here, before the progress window is created or changed.
    if (entries == 0) return kSyncOk;
    CConduitProgressDlg* window = GetProgressWindow();
    window->SetTitle("Installing files...");
    window->StartOverall(entries);
    window->SetLabel("Installing: ");
    window->ShowFilePart(false);
    ShowWindow(window->Handle(), SW_SHOW);

    int32_t firstFailure = kSyncOk;
    for (const char* extension : kInstallExtensions) {
        const int32_t result = InstallFilesByExtension(installFolder, extension, backupFolder, noBookkeeping, window);
        // A fatal result ends the run at once; otherwise all the extensions are tried and the
        // first failure is returned.
        if (IsFatalResult(result)) return result;
        if (firstFailure == kSyncOk) firstFailure = result;
    }
    return firstFailure;
}

}  // namespace gannet
