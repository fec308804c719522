/*
 * Gives each test a folder of its own and turns two separate readings of a database into the same
 * text. ParsePdb fills a PdbFile from the raw bytes, and ExpectedDump prints it in the format that
 * PalmPdbDump gets from a Perl script, so tests just compare two strings. Relative file names work
 * only while a ScratchFolder is alive. The current folder belongs to the whole process, so tests
 * in one process must not run at the same time.
 */
#pragma once
// Shared by the JFile, JFile Pro and MobileDB converter tests: a scratch
// folder that is also the current folder (where "jconv.err" and ".ifo" files
// live), file helpers, an offset-based database reader written apart from
// the writers, and Palm::PDB as an independent oracle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CsvStdioFiles.h"
#include "RecordedReport.h"

namespace jconvtest {

using Bytes = std::vector<std::uint8_t>;

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/jconv-test-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        path_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        // Leaves the folder before deleting it, so the process is never left in a folder that is
        // gone.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        // Directory order is unspecified, and tests compare the list with a sorted one.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the converter finds the
    // complete file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string; tests for presence use Exists instead.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline std::uint32_t Be16(const std::string& b, std::size_t at) {
    // The casts stop bytes such as 0x8C from being extended as negative numbers. at() throws on a
    // file that is too short.
    return (static_cast<std::uint8_t>(b.at(at)) << 8) | static_cast<std::uint8_t>(b.at(at + 1));
}
inline std::uint32_t Be32(const std::string& b, std::size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

struct PdbRecord {
    std::uint32_t offset = 0;
    std::uint8_t attributes = 0;
    std::uint32_t uniqueId = 0;
    std::string data;
};

// Blocks by the offsets alone, as the conduit's installer derives them.
struct PdbFile {
    std::string name;
    std::uint32_t attributes = 0, version = 0, created = 0, modified = 0, backedUp = 0, modNumber = 0;
    std::uint32_t appInfoOffset = 0, sortInfoOffset = 0, seed = 0, nextList = 0;
    std::string type, creator, gap, appInfo;
    std::vector<PdbRecord> records;
};

inline PdbFile ParsePdb(const std::string& b) {
    PdbFile f;
    // c_str() cuts the name at its first NUL and drops the padding.
    f.name = b.substr(0, 32).c_str();
    f.attributes = Be16(b, 32);
    f.version = Be16(b, 34);
    f.created = Be32(b, 36);
    f.modified = Be32(b, 40);
    f.backedUp = Be32(b, 44);
    f.modNumber = Be32(b, 48);
    f.appInfoOffset = Be32(b, 52);
    f.sortInfoOffset = Be32(b, 56);
    f.type = b.substr(60, 4);
    f.creator = b.substr(64, 4);
    f.seed = Be32(b, 68);
    f.nextList = Be32(b, 72);
    std::size_t count = Be16(b, 76);
    for (std::size_t i = 0; i < count; ++i) {
        // Entries of 8 bytes start at 78: a 4-byte offset, one attribute byte and a 24-bit id,
        // which the mask below separates from the attributes.
        std::size_t at = 78 + 8 * i;
        f.records.push_back({Be32(b, at), static_cast<std::uint8_t>(b.at(at + 4)),
                             Be32(b, at + 4) & 0xFFFFFF, std::string()});
    }
    f.gap = b.substr(78 + 8 * count, 2);
    for (std::size_t i = 0; i < count; ++i) {
        // A record has no stored size: it runs to the next record's offset or to the end of the
        // file, so offsets must not decrease.
        std::size_t end = i + 1 < count ? f.records[i + 1].offset : b.size();
        f.records[i].data = b.substr(f.records[i].offset, end - f.records[i].offset);
    }
    std::size_t appEnd = count ? f.records[0].offset : b.size();
    // An offset of 0 means no app info, which stays empty. Otherwise it runs up to the first
    // record.
    if (f.appInfoOffset) f.appInfo = b.substr(f.appInfoOffset, appEnd - f.appInfoOffset);
    return f;
}

// Palm::PDB's view of a file, one "key=value" line per item, binary
// values in hex.
inline std::string PalmPdbDump(const std::string& path) {
    // Palm::PDB gives Unix times, so the script adds the difference back to print the raw header
    // values, as ExpectedDump does.
    const std::string script =
        "use Palm::PDB; use Palm::Raw;"
        "my $p = Palm::PDB->new; $p->Load($ARGV[0]) or die;"
        "print \"name=$p->{name}\\ntype=$p->{type}\\ncreator=$p->{creator}\\nversion=$p->{version}\\n\";"
        "print 'attributes=', join(',', grep { /^[A-Z]/ } sort keys %{$p->{attributes}}), \"\\n\";"
        "printf \"ctime=%u\\nmtime=%u\\nbaktime=%u\\n\", $p->{ctime} + 2082844800, $p->{mtime} + 2082844800, $p->{baktime} + 2082844800;"
        "print \"modnum=$p->{modnum}\\nseed=$p->{uniqueIDseed}\\n\";"
        "print 'appinfo=', unpack('H*', $p->{appinfo}), \"\\n\";"
        "for my $r (@{$p->{records}}) { print \"record=$r->{category}/$r->{id}/\", unpack('H*', $r->{data}), \"\\n\"; }";
    // The process id keeps test programs that run side by side from sharing a script.
    const std::string scriptPath = "/tmp/jconv-palm-pdb-" + std::to_string(getpid()) + ".pl";
    std::ofstream(scriptPath) << script;
    // Perl's error output is captured too, so a failed load shows up in the comparison.
    std::string command = "perl " + scriptPath + " '" + path + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    std::remove(scriptPath.c_str());
    return out;
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Taking each byte as unsigned keeps c >> 4 within the 16 digits.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// What Palm::PDB must report for a file that ParsePdb read.
inline std::string ExpectedDump(const PdbFile& f) {
    std::ostringstream s;
    // Attributes other than 8 print as "?", which the script never prints as an attribute name, so
    // they fail the comparison.
    s << "name=" << f.name << "\ntype=" << f.type << "\ncreator=" << f.creator << "\nversion=" << f.version
      << "\nattributes=" << (f.attributes == 8 ? "Backup" : "?") << "\nctime=" << f.created << "\nmtime=" << f.modified
      << "\nbaktime=" << f.backedUp << "\nmodnum=" << f.modNumber << "\nseed=" << f.seed << "\nappinfo=" << Hex(f.appInfo)
      << "\n";
    for (const PdbRecord& r : f.records) {
        // The low four attribute bits are the category that Palm::PDB reports.
        s << "record=" << (r.attributes & 15) << "/" << r.uniqueId << "/" << Hex(r.data) << "\n";
    }
    return s.str();
}

struct RecordingProgress : csvtest::RecordedReport {
    // The "/" joins the parts of a call into text such as "-1/2/Stock".
    RecordingProgress() : csvtest::RecordedReport("/") {}
};

}  // namespace jconvtest
