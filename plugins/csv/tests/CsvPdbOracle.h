#pragma once
// Reads a written database back with Palm::PDB (Debian's libpalm-pdb-perl),
// a reader that shares no code with ours, and describes what it found: the
// header line, the AppInfo block and one line per record (category, unique
// ID, record attribute names, data in hex).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "palmdb/ByteOrder.h"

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

inline std::string Hex(const palmdb::Bytes& bytes, std::size_t from = 0, std::size_t to = std::string::npos) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = from; i < bytes.size() && i < to; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

}  // namespace csvtest
