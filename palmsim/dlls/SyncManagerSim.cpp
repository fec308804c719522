// The stand-in Sync Manager: a simulated handheld behind the Sync Manager
// calls. Databases live in the simulation folder's handheld store; an open
// database is kept in memory and stored when it is created and closed.
// Every call is traced, and any call can be made to fail by the fault script.
#include <windows.h>

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "HandheldStore.h"
#include "SimFolder.h"
#include "SyncManager.h"

namespace {

using namespace palmsim;

// The live copy of a database between open and close. Writes change only this copy; the changed
// flag decides whether closing stores it.
struct OpenDatabase {
    HandheldDatabase db;
    bool changed = false;
};

// Guards the three variables below. Call holds it while a body runs and it is not recursive, so a
// body must not call another exported function; the helpers expect it to be held already.
std::mutex g_mutex;
uint32_t g_conduit = 0;  // the registered conduit's handle, 0 when none
uint32_t g_nextConduit = 0x5100;
// Keyed by the handle given to the conduit. A map does not move its elements, so a pointer from
// Find stays valid until that handle is erased.
std::map<uint8_t, OpenDatabase> g_open;

std::string Quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : std::string("null"); }

// Looks at no more than 32 bytes, so a name field without a terminator is not read past its end.
std::string NameOf(const char* name32) { return std::string(name32, strnlen(name32, 32)); }

HandheldStore Store() { return HandheldStore(HandheldFolder(SimFolder())); }

// Reads the file again at each use, so a changed setting counts from the next call on.
HandheldSettings Settings() { return LoadSettings(SimFile(kSettingsFileName)); }

uint32_t Now(const HandheldSettings& settings) {
    return settings.clock ? settings.clock : static_cast<uint32_t>(std::time(nullptr));
}

// Everything a call does runs through here: the fault script first, then
// the body, then one trace line. The body may add out values to the trace;
// the arguments are only described here, where nothing can escape.
template <typename Args, typename Body>
int32_t Call(const char* name, Args&& describeArgs, Body&& body, bool needsConduit = true) noexcept {
    // The functions are called across a C interface, so an exception in the describing, the body
    // or the tracing becomes kSyncErrNoMemory here.
    return Guarded<int32_t>(kSyncErrNoMemory, [&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Comes first because the fault script and the trace both live in that folder; such a call
        // leaves no trace line.
        if (SimFolder().empty()) return kSyncErrLostConnection;  // no handheld at all
        // Described before the body runs, so the trace shows the arguments as they were passed in.
        std::string args = describeArgs();
        std::string outs;
        int32_t result;
        // Asking the script also counts the call, so it must happen exactly once per call. It
        // comes before the registration check, which lets a fault hit calls made without a
        // conduit; when it fires, the body is skipped and the state stays as it was.
        if (std::optional<int32_t> fault = TakeFault(SimFile(kFaultsFileName), name)) {
            result = *fault;
            outs = " (scripted)";
        } else if (needsConduit && g_conduit == 0) {
            result = kSyncErrNotRegistered;
        } else {
            result = body(outs);
        }
        AppendTrace("sync20", std::string(name) + (args.empty() ? "" : " " + args) + " -> " + HexText(result) + outs);
        return result;
    });
}

std::string NoArgs() { return {}; }

// The byte-order conversions cannot fail; they are traced all the same.
uint16_t SwapWord(const char* call, uint16_t value) noexcept {
    // The result of Guarded is dropped, so a failure while tracing cannot affect the conversion.
    // These calls bypass Call and so need neither a folder nor a registered conduit.
    Guarded(0, [&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        AppendTrace("sync20", std::string(call) + " " + HexText(value));
        return 0;
    });
    // The shifts work on int, and the cast cuts off what goes beyond 16 bits: 0x1234 gives
    // 0x123412, then 0x3412.
    return static_cast<uint16_t>(value >> 8 | value << 8);
}

uint32_t SwapDWord(const char* call, uint32_t value) noexcept {
    Guarded(0, [&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        AppendTrace("sync20", std::string(call) + " " + HexText(value));
        return 0;
    });
    // Each term moves one byte to its mirrored place: 0x12345678 gives 0x12, 0x3400, 0x560000 and
    // 0x78000000, together 0x78563412.
    return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

// Serialises the whole database just to measure it, so the cost grows with its data.
uint64_t SizeOf(const HandheldDatabase& db) { return SerializeDatabase(db).size(); }

// Starts from the stored total and swaps each open database's stored size for its live one: 1000
// stored bytes, with a 300-byte database grown to 450 in memory, make 1150. This relies on an open
// database also being in the store, which is why SyncCreateDatabase saves before it opens.
uint64_t UsedBytes() {
    HandheldStore store = Store();
    uint64_t used = store.UsedBytes();
    // The stored copy of an open database is out of date; count the live one.
    for (auto& [handle, open] : g_open) used = used - store.StoredBytes(open.db.name) + SizeOf(open.db);
    return used;
}

// Whether the handheld has room for a database grown by this many bytes.
bool HasRoom(uint64_t more) { return UsedBytes() + more <= Settings().totalRam; }

// Null for a handle that is not open; the calls turn that into kSyncErrBadHandle.
OpenDatabase* Find(uint8_t handle) {
    auto it = g_open.find(handle);
    return it == g_open.end() ? nullptr : &it->second;
}

// Opening, creating and deleting ask this first, so that a name has at most one live copy. With
// two, the one closed last would overwrite the changes of the other.
bool IsOpen(const std::string& name) {
    for (auto& [handle, open] : g_open)
        if (open.db.name == name) return true;
    return false;
}

// Gives the lowest free handle from 1 to 255, so closed ones are used again: with 1 and 3 open,
// the next is 2. 0 means that none is free. The counter is an int because a uint8_t could never
// reach 256 and the loop would not end.
uint8_t NewHandle() {
    for (int h = 1; h < 256; ++h)
        if (!g_open.count(static_cast<uint8_t>(h))) return static_cast<uint8_t>(h);
    return 0;
}

// Accepts 1 to 31 bytes, which with the terminator fill a 32-byte name field. Callers use the
// result directly as a condition, which relies on kSyncOk being zero.
int32_t CheckName(const char* name) {
    if (!name || !*name || strnlen(name, 32) > 31) return kSyncErrBadArgument;
    return kSyncOk;
}

// Must follow every change to an open database: without the flag, CloseOpenDatabase would drop the
// change. Refused writes return before reaching it, so they leave the number and the date alone.
void Touch(OpenDatabase& open) {
    open.changed = true;
    open.db.modificationNumber++;
    open.db.modificationDate = Now(Settings());
}

int32_t CloseOpenDatabase(uint8_t handle) {
    OpenDatabase* open = Find(handle);
    if (!open) return kSyncErrBadHandle;
    // Saved before it is erased, so after a failed save the handle and the changes are still
    // there. An unchanged database is not written at all.
    if (open->changed && !Store().Save(open->db)) return kSyncErrStorageFull;
    g_open.erase(handle);
    return kSyncOk;
}

// to_string prints numbers, so a uint8_t handle of 7 shows as 7 and not as a control character.
template <typename T>
std::string Field(const char* name, T value) {
    return std::string(name) + "=" + std::to_string(value);
}

}  // namespace

extern "C" {

int32_t PALM_CALL SyncRegisterConduit(uint32_t* conduitHandle) {
    return Call(
        "SyncRegisterConduit", NoArgs,
        [&](std::string& outs) {
            if (!conduitHandle) return kSyncErrBadArgument;
            if (g_conduit != 0) return kSyncErrBadArgument;  // one conduit at a time
            // Numbers are not handed out again while the library stays loaded, so the handle of an
            // earlier registration does not match a later one. Only SyncUnregisterConduit compares
            // handles; the other calls at most need some conduit to be registered.
            g_conduit = g_nextConduit++;
            *conduitHandle = g_conduit;
            outs = " handle=" + HexText(g_conduit);
            return kSyncOk;
        },
        false);
}

int32_t PALM_CALL SyncUnregisterConduit(uint32_t conduitHandle) {
    return Call(
        "SyncUnregisterConduit", [&]() -> std::string { return "handle=" + HexText(conduitHandle); },
        [&](std::string& outs) {
            // Call has already refused the case where nothing is registered, so a handle of 0
            // cannot match here.
            if (conduitHandle != g_conduit) return kSyncErrBadArgument;
            // What a conduit left open is kept, as the handheld keeps it.
            while (!g_open.empty()) {
                outs += " closed=" + std::to_string(g_open.begin()->first);
                CloseOpenDatabase(g_open.begin()->first);
            }
            g_conduit = 0;
            return kSyncOk;
        });
}

int32_t PALM_CALL SyncOpenDatabase(const char* name, int32_t cardNo, uint8_t* handle, uint8_t mode) {
    auto args = [&]() -> std::string {
        return "name=" + Quoted(name) + " " + Field("card", cardNo) + " mode=" + HexText(mode);
    };
    return Call("SyncOpenDatabase", args, [&](std::string& outs) {
        // CheckName has to come first: it rules out a null name before the calls below make a
        // string of it.
        if (CheckName(name) || cardNo != 0 || !handle) return kSyncErrBadArgument;
        if (IsOpen(name)) return kSyncErrDatabaseOpen;
        std::optional<HandheldDatabase> db = Store().Load(name);
        if (!db) return kSyncErrNotFound;
        uint8_t h = NewHandle();
        if (!h) return kSyncErrNoMemory;
        // Starts as unchanged, so opening and closing without a write leaves the stored file
        // alone. The mode is traced but does not affect what may be done with the handle.
        g_open[h] = OpenDatabase{std::move(*db), false};
        *handle = h;
        outs = " handle=" + std::to_string(h);
        return kSyncOk;
    });
}

int32_t PALM_CALL SyncCreateDatabase(SyncCreateDbRequest* r) {
    auto args = [&]() -> std::string {
        return r ? "name=" + Quoted(NameOf(r->name).c_str()) + " type=" + FourCCText(r->type) +
                       " creator=" + FourCCText(r->creator) + " flags=" + HexText(r->flags) + " " +
                       Field("card", r->cardNo) + " " + Field("version", r->version)
                 : "null";
    };
    return Call("SyncCreateDatabase", args, [&](std::string& outs) {
        // A length of 32 means that the field holds no terminator, so the name is too long.
        if (!r || r->cardNo != 0 || strnlen(r->name, 32) == 32 || r->name[0] == '\0') return kSyncErrBadArgument;
        std::string name = NameOf(r->name);
        HandheldStore store = Store();
        if (store.Exists(name) || IsOpen(name)) return kSyncErrNameExists;
        HandheldDatabase db;
        db.name = name;
        // The flags become the attributes as they are; their resource bit later decides whether
        // SyncWriteRecord or SyncWriteResource accepts this database.
        db.attributes = r->flags;
        db.version = r->version;
        db.type = r->type;
        db.creator = r->creator;
        db.creationDate = db.modificationDate = Now(Settings());
        // A new database needs room for its whole serialised form, even with no entries yet.
        if (!HasRoom(SizeOf(db))) return kSyncErrNoMemory;
        // The handle is found before saving, so running out of handles leaves no new file behind.
        uint8_t h = NewHandle();
        if (!h) return kSyncErrNoMemory;
        if (!store.Save(db)) return kSyncErrNoMemory;
        g_open[h] = OpenDatabase{std::move(db), false};
        r->handle = h;
        outs = " handle=" + std::to_string(h);
        return kSyncOk;
    });
}

int32_t PALM_CALL SyncCloseDatabase(uint8_t handle) {
    return Call(
        "SyncCloseDatabase", [&]() -> std::string { return Field("handle", handle); },
        [&](std::string&) { return CloseOpenDatabase(handle); });
}

int32_t PALM_CALL SyncCloseDBEx(uint8_t handle, uint8_t flags) {
    return Call(
        "SyncCloseDBEx", [&]() -> std::string { return Field("handle", handle) + " flags=" + HexText(flags); },
        [&](std::string&) {
            // Tested before the handle is looked at: with osMajor 2 the call fails and the
            // database stays open. The flags are only traced.
            if (Settings().osMajor < 3) return kSyncErrNotSupported;
            return CloseOpenDatabase(handle);
        });
}

int32_t PALM_CALL SyncDeleteDatabase(const char* name, int32_t cardNo) {
    return Call(
        "SyncDeleteDatabase", [&]() -> std::string { return "name=" + Quoted(name) + " " + Field("card", cardNo); },
        [&](std::string&) {
            if (CheckName(name) || cardNo != 0) return kSyncErrBadArgument;
            // An open database must stay in the store, or closing it after a change would bring
            // the deleted file back.
            if (IsOpen(name)) return kSyncErrCannotDelete;
            HandheldStore store = Store();
            if (!store.Exists(name)) return kSyncErrNotFound;
            return store.Remove(name) ? kSyncOk : kSyncErrCannotDelete;
        });
}

int32_t PALM_CALL SyncWriteAppInfoBlock(uint8_t handle, const SyncAppInfoBlock* block) {
    auto args = [&]() -> std::string {
        return Field("handle", handle) +
               (block ? " " + Field("buffer", block->bufferSize) + " " + Field("size", block->dataSize) : " null");
    };
    return Call("SyncWriteAppInfoBlock", args, [&](std::string&) {
        OpenDatabase* open = Find(handle);
        if (!open) return kSyncErrBadHandle;
        // Null data is accepted with a size of 0, which empties the block.
        if (!block || block->dataSize > block->bufferSize || (block->dataSize && !block->data))
            return kSyncErrBadArgument;
        if (block->dataSize > Settings().maxRecordSize) return kSyncErrTooLarge;
        size_t old = open->db.appInfo.size();
        // Only growth needs room: going from 100 to 160 bytes asks for 60. The first test also
        // keeps the unsigned subtraction from wrapping when the block shrinks.
        if (block->dataSize > old && !HasRoom(block->dataSize - old)) return kSyncErrStorageFull;
        open->db.appInfo.assign(block->data, block->data + block->dataSize);
        Touch(*open);
        return kSyncOk;
    });
}

int32_t PALM_CALL SyncWriteRecord(const SyncRecordWrite* r) {
    auto args = [&]() -> std::string {
        return r ? Field("handle", r->handle) + " uid=" + HexText(r->uniqueId) + " attr=" + HexText(r->attributes) +
                       " " + Field("category", r->category) + " " + Field("size", r->size)
                 : "null";
    };
    return Call("SyncWriteRecord", args, [&](std::string& outs) {
        if (!r) return kSyncErrBadArgument;
        OpenDatabase* open = Find(r->handle);
        if (!open) return kSyncErrBadHandle;
        if (open->db.IsResource()) return kSyncErrWrongDbKind;
        if ((r->size && !r->data) || r->category < 0 || r->category > 15) return kSyncErrBadArgument;
        // Checked before the room test, so a record over the limit gives kSyncErrTooLarge even on
        // a full handheld.
        if (r->size > Settings().maxRecordSize) return kSyncErrTooLarge;
        // Asks for the full size plus 16, whether the record is new or replaces one; the old
        // record's bytes are not set off against it.
        if (!HasRoom(r->size + 16)) return kSyncErrStorageFull;
        HandheldEntry entry;
        // Unique ids have 24 bits, so 0x12345678 is kept as 0x345678. An id whose low 24 bits are
        // all zero counts as 0 and gets a new one below.
        entry.uniqueId = r->uniqueId & 0xFFFFFF;
        entry.attributes = r->attributes;
        entry.category = static_cast<uint8_t>(r->category);
        entry.data.assign(r->data, r->data + r->size);
        HandheldDatabase& db = open->db;
        // An id of 0 asks for a new record. The seed is raised before use, so a database with a
        // seed of 0 gives its first new record the id 1.
        if (entry.uniqueId == 0) entry.uniqueId = ++db.uniqueIdSeed & 0xFFFFFF;
        bool replaced = false;
        for (HandheldEntry& e : db.entries)
            if (e.uniqueId == entry.uniqueId) {
                // Replaced in place, so the record keeps its position; new records go to the end.
                e = entry;
                replaced = true;
            }
        if (!replaced) db.entries.push_back(entry);
        // Shows the id really used, which differs from the one in the arguments when it was masked
        // or newly given.
        outs = " uid=" + HexText(entry.uniqueId);
        Touch(*open);
        return kSyncOk;
    });
}

int32_t PALM_CALL SyncWriteResource(const SyncResourceWrite* r) {
    auto args = [&]() -> std::string {
        return r ? Field("handle", r->handle) + " type=" + FourCCText(r->type) + " " + Field("id", r->id) + " " +
                       Field("size", r->size)
                 : "null";
    };
    return Call("SyncWriteResource", args, [&](std::string&) {
        if (!r) return kSyncErrBadArgument;
        OpenDatabase* open = Find(r->handle);
        if (!open) return kSyncErrBadHandle;
        if (!open->db.IsResource()) return kSyncErrWrongDbKind;
        if (r->size && !r->data) return kSyncErrBadArgument;
        if (r->size > Settings().maxRecordSize) return kSyncErrTooLarge;
        if (!HasRoom(r->size + 16)) return kSyncErrStorageFull;
        HandheldEntry entry;
        entry.type = r->type;
        entry.id = r->id;
        entry.data.assign(r->data, r->data + r->size);
        bool replaced = false;
        // Type and id together identify a resource, so the same id under two types makes two
        // resources. A match is replaced in place.
        for (HandheldEntry& e : open->db.entries)
            if (e.type == entry.type && e.id == entry.id) {
                e = entry;
                replaced = true;
            }
        if (!replaced) open->db.entries.push_back(entry);
        Touch(*open);
        return kSyncOk;
    });
}

int32_t PALM_CALL SyncReadOpenDbInfo(const SyncDbInfoRequest* request, HandheldDbInfo* info) {
    auto args = [&]() -> std::string {
        return request ? "flags=" + HexText(request->flags) + " " + Field("handle", request->handle) : "null";
    };
    return Call("SyncReadOpenDbInfo", args, [&](std::string&) {
        if (!request || !info) return kSyncErrBadArgument;
        OpenDatabase* open = Find(request->handle);
        if (!open) return kSyncErrBadHandle;
        const HandheldDatabase& db = open->db;
        // Filled in a local copy and handed over in one step, so a failed call leaves the caller's
        // structure alone. The values come from the live copy and include writes that are not
        // stored yet.
        HandheldDbInfo out{};
        out.attributes = db.attributes;
        out.version = db.version;
        out.modificationNumber = db.modificationNumber;
        out.creationDate = db.creationDate;
        out.modificationDate = db.modificationDate;
        out.lastBackupDate = db.lastBackupDate;
        out.type = db.type;
        out.creator = db.creator;
        out.recordCount = static_cast<uint16_t>(db.entries.size());
        // string::copy adds no terminator; the zeroed structure supplies it, since at most one
        // byte less than the field is copied.
        db.name.copy(out.name, sizeof(out.name) - 1);
        *info = out;
        return kSyncOk;
    });
}

int32_t PALM_CALL SyncMaxRemoteRecSize(uint32_t* size) {
    return Call("SyncMaxRemoteRecSize", NoArgs, [&](std::string& outs) {
        if (!size) return kSyncErrBadArgument;
        *size = Settings().maxRecordSize;
        outs = " size=" + std::to_string(*size);
        return kSyncOk;
    });
}

int32_t PALM_CALL SyncGetHHOSVersion(uint32_t* romVersion) {
    // Kept outside the body because Call returns only result codes; the version replaces the code
    // at the end, and only on success.
    int32_t version = 0;
    int32_t result = Call(
        "SyncGetHHOSVersion", NoArgs,
        [&](std::string& outs) {
            HandheldSettings s = Settings();
            // The return value has the minor version in the upper half, while romVersion has the
            // major one in the top byte: 3.5 gives 0x00050003 and 0x03500000.
            version = static_cast<int32_t>(static_cast<uint32_t>(s.osMinor) << 16 | s.osMajor);
            if (romVersion)
                *romVersion = static_cast<uint32_t>(s.osMajor) << 24 | static_cast<uint32_t>(s.osMinor) << 20;
            outs = " version=" + HexText(static_cast<uint32_t>(version));
            return kSyncOk;
        },
        false);
    return result == kSyncOk ? version : result;
}

int32_t PALM_CALL SyncReadSingleCardInfo(HandheldCardInfo* card) {
    return Call(
        "SyncReadSingleCardInfo", [&]() -> std::string { return card ? Field("card", card->cardNo) : "null"; },
        [&](std::string& outs) {
            if (!card || card->cardNo != 0) return kSyncErrBadArgument;
            HandheldSettings s = Settings();
            // The live total, so unstored writes already lower the free memory. With 8388608 bytes
            // in all and 1000000 used, 7388608 are free.
            uint64_t used = UsedBytes();
            card->totalRam = s.totalRam;
            card->freeRam = used >= s.totalRam ? 0 : static_cast<uint32_t>(s.totalRam - used);
            card->cardVersion = 1;
            outs = " total=" + std::to_string(card->totalRam) + " free=" + std::to_string(card->freeRam);
            return kSyncOk;
        });
}

// Only raises the counter in the settings file, where tests can read it; open databases and the
// registration stay as they are.
int32_t PALM_CALL SyncRebootSystem(void) {
    return Call("SyncRebootSystem", NoArgs, [&](std::string&) {
        std::string path = SimFile(kSettingsFileName);
        HandheldSettings s = LoadSettings(path);
        s.resets++;
        return SaveSettings(path, s) ? kSyncOk : kSyncErrLostConnection;
    });
}

// The body does nothing and succeeds, so another result comes from the fault script, a missing
// folder or a failure inside Call.
int32_t PALM_CALL SyncYieldCycles(uint16_t maxCycles) {
    return Call(
        "SyncYieldCycles", [&]() -> std::string { return Field("cycles", maxCycles); },
        [&](std::string&) { return kSyncOk; }, false);
}

// The handheld is big-endian; the desktop is not.
uint16_t PALM_CALL SyncHHToHostWord(uint16_t value) { return SwapWord("SyncHHToHostWord", value); }
uint32_t PALM_CALL SyncHHToHostDWord(uint32_t value) { return SwapDWord("SyncHHToHostDWord", value); }
// Swapping twice gives the value back, so both directions share one helper and differ only in the
// name that is traced.
uint16_t PALM_CALL SyncHostToHHWord(uint16_t value) { return SwapWord("SyncHostToHHWord", value); }
uint32_t PALM_CALL SyncHostToHHDWord(uint32_t value) { return SwapDWord("SyncHostToHHDWord", value); }

}  // extern "C"
