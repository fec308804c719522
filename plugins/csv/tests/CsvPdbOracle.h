#pragma once
// Reads a written database back with Palm::PDB (Debian's libpalm-pdb-perl),
// a reader that shares no code with ours, and describes what it found: the
// header line, the AppInfo block and one line per record (category, unique
// ID, record attribute names, data in hex).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "palmdb/PdbHeader.h"

namespace csvtest {

inline std::string DescribeWithPalmPdb(const palmdb::Bytes& database) {
    char path[] = "/tmp/csvcore-oracle-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "mkstemp failed";
    bool written = write(fd, database.data(), database.size()) == static_cast<ssize_t>(database.size());
    close(fd);
    std::string result = written ? "" : "write failed";
    const std::string command =
        "perl -MPalm::PDB -MPalm::Raw -e '"
        "my $p = Palm::PDB->new; $p->Load($ARGV[0]);"
        "my $a = $p->{attributes};"
        "printf qq(name=%s type=%s creator=%s version=%d ctime=%d mtime=%d modnum=%d attributes=%s\\n),"
        "  $p->{name}, $p->{type}, $p->{creator}, $p->{version}, $p->{ctime} + 2082844800,"
        "  $p->{mtime} + 2082844800, $p->{modnum}, join(q(,), sort grep { $a->{$_} } keys %$a);"
        "printf qq(appinfo=%s\\n), unpack(q(H*), $p->{appinfo} // q());"
        "for my $r (@{$p->{records}}) {"
        "  my $ra = $r->{attributes};"
        "  printf qq(%d %x %s %s\\n), $r->{category}, $r->{id},"
        "    join(q(,), sort grep { $ra->{$_} } keys %$ra) || q(-), unpack(q(H*), $r->{data});"
        "}' " + std::string(path) + " 2>&1";
    if (written) {
        FILE* pipe = popen(command.c_str(), "r");
        char chunk[4096];
        std::size_t got;
        while (pipe != nullptr && (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.append(chunk, got);
        if (pipe != nullptr) pclose(pipe);
    }
    std::remove(path);
    return result;
}

inline std::string Hex(const palmdb::Bytes& bytes, std::size_t from = 0, std::size_t to = std::string::npos);

// The same description from our own reading of the bytes, by the container's
// rules: a record runs to the next entry's offset, the last to the end, and
// the AppInfo block to the first record. Only the attribute bits that our
// converters set are named.
inline std::string DescribeOurselves(const palmdb::Bytes& db) {
    using palmdb::GetU16BE;
    using palmdb::GetU32BE;
    if (db.size() < palmdb::kHeaderSize) return "short file";
    auto code = [&](std::size_t at) { return std::string(db.begin() + at, db.begin() + at + 4); };
    std::uint16_t attributes = GetU16BE(&db[32]);
    std::string names;
    if (attributes & 0x0008) names = "Backup,backup";
    if (attributes & 0x0200) names = "LaunchableData,launchable";
    std::string text = "name=" + std::string(reinterpret_cast<const char*>(db.data())) + " type=" + code(60) +
                       " creator=" + code(64) + " version=" + std::to_string(GetU16BE(&db[34])) +
                       " ctime=" + std::to_string(GetU32BE(&db[36])) + " mtime=" + std::to_string(GetU32BE(&db[40])) +
                       " modnum=" + std::to_string(GetU32BE(&db[48])) + " attributes=" + names + "\n";
    std::size_t count = GetU16BE(&db[76]);
    auto offset = [&](std::size_t i) { return i < count ? GetU32BE(&db[78 + 8 * i]) : db.size(); };
    std::size_t appInfo = GetU32BE(&db[52]);
    text += "appinfo=" + (appInfo != 0 ? Hex(db, appInfo, offset(0)) : std::string()) + "\n";
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &db[78 + 8 * i];
        char line[64];
        std::snprintf(line, sizeof line, "%d %x %s ", entry[4] & 15, palmdb::GetU24BE(entry + 5),
                      (entry[4] & 0x40) ? "Dirty,dirty" : "-");
        text += line + Hex(db, offset(i), offset(i + 1)) + "\n";
    }
    return text;
}

inline std::string Hex(const palmdb::Bytes& bytes, std::size_t from, std::size_t to) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = from; i < bytes.size() && i < to; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

}  // namespace csvtest
