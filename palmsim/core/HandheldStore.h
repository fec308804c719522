#pragma once
// The simulated handheld's databases and settings, kept in files of the
// simulation folder in a layout of the simulation's own (little-endian,
// field by field), so that tests read the handheld through code that shares
// nothing with the desktop's Palm database file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "palmdb/HandheldLimits.h"

namespace palmsim {

using Bytes = std::vector<uint8_t>;

struct HandheldEntry {
    // Record fields.
    uint32_t uniqueId = 0;
    uint8_t attributes = 0;
    uint8_t category = 0;
    // Resource fields.
    uint32_t type = 0;
    uint16_t id = 0;
    Bytes data;
};

struct HandheldDatabase {
    std::string name;
    uint16_t attributes = 0;
    uint16_t version = 0;
    uint32_t type = 0;
    uint32_t creator = 0;
    uint32_t creationDate = 0;  // seconds since 1970-01-01
    uint32_t modificationDate = 0;
    uint32_t lastBackupDate = 0;
    uint32_t modificationNumber = 0;
    uint32_t uniqueIdSeed = 0;
    Bytes appInfo;
    std::vector<HandheldEntry> entries;

    bool IsResource() const { return (attributes & 0x0001) != 0; }
};

Bytes SerializeDatabase(const HandheldDatabase& db);
std::optional<HandheldDatabase> ParseDatabase(const Bytes& bytes);

// The databases of one handheld folder; one file per database.
class HandheldStore {
public:
    explicit HandheldStore(std::string folder) : folder_(std::move(folder)) {}

    std::vector<std::string> Names() const;
    std::optional<HandheldDatabase> Load(const std::string& name) const;
    std::vector<HandheldDatabase> LoadAll() const;
    bool Save(const HandheldDatabase& db) const;
    bool Exists(const std::string& name) const;
    bool Remove(const std::string& name) const;
    // Bytes held by every stored database: the memory they take.
    uint64_t UsedBytes() const;
    // The size of one stored database; 0 when there is none.
    uint64_t StoredBytes(const std::string& name) const;

private:
    std::string FileFor(const std::string& name) const;
    std::string folder_;
};

struct HandheldSettings {
    uint32_t totalRam = 8u * 1024 * 1024;
    uint16_t osMajor = 3;
    uint16_t osMinor = 5;
    uint32_t maxRecordSize = palmdb::kHandheldMaxRecordSize;
    uint32_t resets = 0;  // SyncRebootSystem calls so far
    uint32_t clock = 0;   // fixed handheld time (seconds since 1970); 0: the real time
};

// "key=value" lines; missing keys keep their defaults.
HandheldSettings LoadSettings(const std::string& path);
bool SaveSettings(const std::string& path, const HandheldSettings& settings);

// Scripted faults, one per line: "<call> <result> <times> [<after>]": the
// call's next <after> calls run normally, then the next <times> calls return
// <result> without doing anything.
struct Fault {
    std::string call;
    int32_t result = 0;
    uint32_t times = 0;
    uint32_t after = 0;
};
std::vector<Fault> LoadFaults(const std::string& path);
bool SaveFaults(const std::string& path, const std::vector<Fault>& faults);
// Counts one call against the script; the result to return when it fires.
std::optional<int32_t> TakeFault(const std::string& path, const std::string& call);
bool AddFault(const std::string& path, const Fault& fault);

std::string ReadTextFile(const std::string& path);
bool WriteFileAtomically(const std::string& path, const Bytes& bytes);
std::string FourCCText(uint32_t code);

}  // namespace palmsim
