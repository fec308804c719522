/*
 * Keeps a simulated handheld's databases as one file each in a folder, together with small text
 * files for its settings and for faults to inject. Databases pass through SerializeDatabase and
 * ParseDatabase, which must agree field by field; the store adds the file naming and the folder
 * scans. All writing goes through WriteFileAtomically and all reading through ReadTextFile, which
 * serves binary data as well. Nothing is cached, so each call sees the current state on disk.
 */
#include "HandheldStore.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "SimFolder.h"

namespace palmsim {
namespace {

constexpr char kMagic[4] = {'H', 'H', 'D', 'B'};
constexpr uint16_t kFormatVersion = 1;
constexpr uint8_t kRecordEntry = 0;
constexpr uint8_t kResourceEntry = 1;
constexpr const char* kExtension = ".hhdb";

// Low byte first, and bits above 16 are dropped, which Put32 uses to pass its low half: 0x12345678
// becomes 78 56 34 12.
void Put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}
// The length goes first, so a block may hold any bytes and an empty one is just four zero bytes.
void PutBlock(Bytes& out, const Bytes& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// A cursor over serialised bytes. Each read checks the remaining length and returns false at a
// shortage. It keeps a reference, so the bytes must outlive it.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
    bool U8(uint8_t& v) {
        if (!Has(1)) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (!Has(2)) return false;
        v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        uint16_t low, high;
        // If just the low half is there, the position has already moved, so after a failed read
        // the caller should give up, as ParseDatabase does.
        if (!U16(low) || !U16(high)) return false;
        v = low | static_cast<uint32_t>(high) << 16;
        return true;
    }
    bool Raw(size_t size, Bytes& out) {
        if (!Has(size)) return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + size));
        pos_ += size;
        return true;
    }
    bool Block(Bytes& out) {
        uint32_t size;
        return U32(size) && Raw(size, out);
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    // Subtracting is deliberate: pos_ never passes the end, while pos_ + size could wrap for a
    // huge length read from a damaged file.
    bool Has(size_t size) const { return size <= bytes_.size() - pos_; }
    const Bytes& bytes_;
    size_t pos_ = 0;
};

// Database names may hold any character but NUL; file names are their hex.
std::string HexName(const std::string& name) {
    std::string out;
    char digits[3];
    // The unsigned type matters: a negative char would be widened and print as ffffffe9, not e9,
    // and be cut off by the three-byte buffer.
    for (unsigned char c : name) {
        std::snprintf(digits, sizeof(digits), "%02x", c);
        out += digits;
    }
    return out;
}

bool ParseNumber(const std::string& text, uint32_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x for hex and a leading 0 for octal, so "010" is 8. Trailing text
    // and values above 32 bits are refused; "-1" wraps to a huge number and fails the same test.
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFull) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// The order and widths here are the file format. A change must be matched in ParseDatabase, along
// with a new kFormatVersion so that older files are refused, not misread.
Bytes SerializeDatabase(const HandheldDatabase& db) {
    Bytes out(kMagic, kMagic + 4);
    Put16(out, kFormatVersion);
    PutBlock(out, Bytes(db.name.begin(), db.name.end()));
    Put16(out, db.attributes);
    Put16(out, db.version);
    Put32(out, db.type);
    Put32(out, db.creator);
    Put32(out, db.creationDate);
    Put32(out, db.modificationDate);
    Put32(out, db.lastBackupDate);
    Put32(out, db.modificationNumber);
    Put32(out, db.uniqueIdSeed);
    PutBlock(out, db.appInfo);
    Put32(out, static_cast<uint32_t>(db.entries.size()));
    for (const HandheldEntry& e : db.entries) {
        if (db.IsResource()) {
            out.push_back(kResourceEntry);
            Put32(out, e.type);
            Put16(out, e.id);
        } else {
            out.push_back(kRecordEntry);
            Put32(out, e.uniqueId);
            out.push_back(e.attributes);
            out.push_back(e.category);
        }
        PutBlock(out, e.data);
    }
    return out;
}

// Returns nothing unless the whole input fits the format: magic, version, each length, each entry
// kind, and no bytes left over.
std::optional<HandheldDatabase> ParseDatabase(const Bytes& bytes) {
    Reader in(bytes);
    Bytes magic, name;
    uint16_t format;
    HandheldDatabase db;
    uint32_t count;
    // The || chain stops at the first failure and reads the fields in file order. The comparison
    // runs after Raw has delivered its four bytes.
    if (!in.Raw(4, magic) || std::memcmp(magic.data(), kMagic, 4) != 0 || !in.U16(format) ||
        format != kFormatVersion || !in.Block(name) || !in.U16(db.attributes) || !in.U16(db.version) ||
        !in.U32(db.type) || !in.U32(db.creator) || !in.U32(db.creationDate) || !in.U32(db.modificationDate) ||
        !in.U32(db.lastBackupDate) || !in.U32(db.modificationNumber) || !in.U32(db.uniqueIdSeed) ||
        !in.Block(db.appInfo) || !in.U32(count))
        return std::nullopt;
    db.name.assign(name.begin(), name.end());
    // The count isn't used to reserve memory. An inflated one simply fails when the data runs out,
    // as each entry needs at least its kind byte.
    for (uint32_t i = 0; i < count; ++i) {
        HandheldEntry e;
        uint8_t kind;
        // The kind must match what the header fields say about the database, so mixed files are
        // refused. IsResource is asked only after those fields are read.
        if (!in.U8(kind) || kind != (db.IsResource() ? kResourceEntry : kRecordEntry)) return std::nullopt;
        bool ok = kind == kResourceEntry ? in.U32(e.type) && in.U16(e.id)
                                         : in.U32(e.uniqueId) && in.U8(e.attributes) && in.U8(e.category);
        if (!ok || !in.Block(e.data)) return std::nullopt;
        db.entries.push_back(std::move(e));
    }
    if (!in.AtEnd()) return std::nullopt;
    return db;
}

std::string HandheldStore::FileFor(const std::string& name) const { return folder_ + HexName(name) + kExtension; }

std::vector<std::string> HandheldStore::Names() const {
    std::vector<std::string> names;
    // The names come from inside the files, so each database is read in full.
    for (const HandheldDatabase& db : LoadAll()) names.push_back(db.name);
    return names;
}

std::vector<HandheldDatabase> HandheldStore::LoadAll() const {
    std::vector<HandheldDatabase> all;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder_ + "*" + kExtension).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return all;
    do {
        std::string text = ReadTextFile(folder_ + found.cFileName);
        // A file that doesn't parse is skipped, and the others still load.
        if (auto db = ParseDatabase(Bytes(text.begin(), text.end()))) all.push_back(std::move(*db));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return all;
}

std::optional<HandheldDatabase> HandheldStore::Load(const std::string& name) const {
    // A missing file and a damaged one both give an empty result; Exists tells them apart.
    if (!Exists(name)) return std::nullopt;
    std::string text = ReadTextFile(FileFor(name));
    return ParseDatabase(Bytes(text.begin(), text.end()));
}

bool HandheldStore::Exists(const std::string& name) const {
    return GetFileAttributesA(FileFor(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool HandheldStore::Save(const HandheldDatabase& db) const {
    // The result is ignored because the folder usually exists; if it can't be made, the write
    // below fails and reports it.
    CreateDirectoryA(folder_.c_str(), nullptr);
    return WriteFileAtomically(FileFor(db.name), SerializeDatabase(db));
}

bool HandheldStore::Remove(const std::string& name) const { return DeleteFileA(FileFor(name).c_str()) != 0; }

namespace {

uint64_t SizeOfFiles(const std::string& pattern) {
    uint64_t size = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        // Windows returns the size in two 32-bit halves. The high one must be widened before the
        // shift.
        size += (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return size;
}

}  // namespace

// Counts the stored files whole, so names, fixed fields and length prefixes are included with the
// data.
uint64_t HandheldStore::UsedBytes() const { return SizeOfFiles(folder_ + "*" + kExtension); }

uint64_t HandheldStore::StoredBytes(const std::string& name) const { return SizeOfFiles(FileFor(name)); }

// A missing file reads as empty text, which the settings and fault loaders take as nothing set.
// Binary mode and the explicit length keep NULs and carriage returns.
std::string ReadTextFile(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// Written beside the target and moved over it, so a reader never sees half a file.
bool WriteFileAtomically(const std::string& path, const Bytes& bytes) {
    std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    // fclose comes first in the expression so that it runs even after a failed write. It can
    // report a failed flush, and the file must be closed before it is moved.
    ok = (std::fclose(file) == 0) && ok;
    if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    // A failure leaves the old target in place and removes the temporary file.
    if (!ok) DeleteFileA(temp.c_str());
    return ok;
}

// Starts from the defaults and overrides what it can read. Unknown keys, lines without '=' and bad
// numbers are passed over, so a partial file still gives usable settings.
HandheldSettings LoadSettings(const std::string& path) {
    HandheldSettings s;
    std::istringstream lines(ReadTextFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        uint32_t n = 0;
        if (key == "os") {
            uint32_t major = 0, minor = 0;
            size_t dot = value.find('.');
            // "3.5" gives 3 and 5, and "4" gives 4 and 0. Both parts must parse, or the default
            // version stays.
            if (ParseNumber(value.substr(0, dot), major) &&
                (dot == std::string::npos || ParseNumber(value.substr(dot + 1), minor))) {
                s.osMajor = static_cast<uint16_t>(major);
                s.osMinor = static_cast<uint16_t>(minor);
            }
        } else if (ParseNumber(value, n)) {
            if (key == "ram") s.totalRam = n;
            else if (key == "maxrecord") s.maxRecordSize = n;
            else if (key == "resets") s.resets = n;
            else if (key == "clock") s.clock = n;
        }
    }
    return s;
}

bool SaveSettings(const std::string& path, const HandheldSettings& s) {
    std::ostringstream text;
    text << "ram=" << s.totalRam << "\r\nos=" << s.osMajor << "." << s.osMinor << "\r\nmaxrecord="
         << s.maxRecordSize << "\r\nresets=" << s.resets << "\r\nclock=" << s.clock << "\r\n";
    std::string t = text.str();
    return WriteFileAtomically(path, Bytes(t.begin(), t.end()));
}

std::vector<Fault> LoadFaults(const std::string& path) {
    std::vector<Fault> faults;
    std::istringstream lines(ReadTextFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        // A line is a call name, a result, a number of times and an optional number of calls to
        // let pass first, which stays "0" when missing. The carriage return counts as white space
        // here.
        std::string call, result, times, after = "0";
        if (!(words >> call >> result >> times)) continue;
        words >> after;
        Fault f;
        f.call = call;
        char* end = nullptr;
        long long r = std::strtoll(result.c_str(), &end, 0);
        // The range covers signed and unsigned spellings of 32 bits, so -1 and 0xFFFFFFFF both end
        // up as -1.
        if (*end != '\0' || r < INT32_MIN || r > UINT32_MAX) continue;
        f.result = static_cast<int32_t>(static_cast<uint32_t>(r));
        if (!ParseNumber(times, f.times) || !ParseNumber(after, f.after)) continue;
        faults.push_back(f);
    }
    return faults;
}

bool SaveFaults(const std::string& path, const std::vector<Fault>& faults) {
    std::string text;
    for (const Fault& f : faults)
        text += f.call + " " + std::to_string(f.result) + " " + std::to_string(f.times) + " " +
                std::to_string(f.after) + "\r\n";
    return WriteFileAtomically(path, Bytes(text.begin(), text.end()));
}

// Takes one step for a call and writes the counts back, so they carry over to the next call. A
// fault with result 5, times 2 and after 1 gives nothing on the first call, 5 on the second and
// third, and nothing from then on.
std::optional<int32_t> TakeFault(const std::string& path, const std::string& call) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    std::vector<Fault> faults = LoadFaults(path);
    for (Fault& f : faults) {
        // A used-up fault is passed over, which lets a later one for the same call take its turn.
        if (f.call != call || f.times == 0) continue;
        std::optional<int32_t> fired;
        if (f.after > 0) {
            --f.after;
        } else {
            --f.times;
            fired = f.result;
        }
        SaveFaults(path, faults);
        // The first live match ends the search even when it merely counted down, so later faults
        // for the same call don't count down at the same time.
        return fired;
    }
    return std::nullopt;
}

bool AddFault(const std::string& path, const Fault& fault) {
    std::vector<Fault> faults = LoadFaults(path);
    // Appending puts the new fault behind earlier ones for the same call.
    faults.push_back(fault);
    return SaveFaults(path, faults);
}

std::string FourCCText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>(code >> shift);
        // One unprintable byte turns the whole code into hex. Bytes above 0x7E are caught whether
        // char is signed or not: they are either negative or too large.
        if (c < 0x20 || c > 0x7E) return HexText(code);
        text += c;
    }
    return text;
}

}  // namespace palmsim
