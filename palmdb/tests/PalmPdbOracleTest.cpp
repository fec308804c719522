// Palm::PDB, a reader written independently of ours, reads back what the
// writer produced.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "palmdb/DatabaseWriter.h"

namespace palmdb {
namespace {

namespace fs = std::filesystem;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds the database, writes it to a temporary file, runs the Perl script on it and returns what
// the script prints. A refused build returns a text that no expectation matches, so the test fails
// with a readable reason.
std::string ReadWithPalmPdb(const DatabaseContent& content, const std::string& fileName) {
    std::optional<Bytes> bytes = BuildDatabase(content);
    if (!bytes) return "not built";
    fs::path path = fs::temp_directory_path() / fileName;
    {
        // The inner scope closes the stream, so the whole file is on disk before Perl opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    std::string command = std::string("perl ") + LS_READ_PDB_SCRIPT + " '" + path.string() + "' 2>/dev/null";
    std::string output;
    // If the pipe can't be opened the output stays empty and the comparison fails. Lines longer
    // than the buffer arrive in pieces and are joined again.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    fs::remove(path);
    return output;
}

// Dates are stored from 1904 and printed from 1970, so the offset added here vanishes: ctime is
// 1000. Block contents come back in hex, "one" as 6f6e65. The attribute byte splits into a flag
// and a category, 0x40 | 2 giving dirty=1 and category=2.
TEST(PalmPdbOracle, RecordDatabaseWithAppInfoAndSortInfo) {
    DatabaseContent c;
    c.header.name = "Oracle Records";
    c.header.attributes = kAttrBackup;
    c.header.version = 5;
    c.header.creationDate = 2082844800u + 1000;
    c.header.modificationDate = 2082844800u + 2000;
    c.header.modificationNumber = 17;
    c.header.type = FourCC("Mdb1");
    c.header.creator = FourCC("Mdb1");
    c.gap = kJFileGap;
    c.appInfo = Text("app-info");
    c.sortInfo = Text("sort");
    c.records = {{0x40 | 2, 0x6F8000, Text("one")}, {0x05, 7, Text("")}, {0x00, 0x010203, Text("three!")}};

    EXPECT_EQ(ReadWithPalmPdb(c, "palmdb-oracle-records.pdb"),
              "name=Oracle Records\nresource=0\nbackup=1\nversion=5\nctime=1000\nmtime=2000\nmodnum=17\n"
              "type=Mdb1\ncreator=Mdb1\nappinfo=6170702d696e666f\nsort=736f7274\n"
              "record 6f8000 dirty=1 category=2 6f6e65\n"
              "record 000007 dirty=0 category=5 \n"
              "record 010203 dirty=0 category=0 746872656521\n");
}

// The 35-character name must come back as 31 characters. The dates are left at 0, which is
// 2082844800 seconds before 1970 and so prints as a negative number.
TEST(PalmPdbOracle, ResourceDatabaseWithoutAppInfo) {
    DatabaseContent c;
    c.header.name = std::string(35, 'R');
    c.header.attributes = kAttrResourceDb;
    c.header.type = FourCC("appl");
    c.header.creator = FourCC("Test");
    c.resources = {{FourCC("tAIN"), 1000, Text("name")}, {FourCC("code"), 1, Text("\x4e\x75")}};

    EXPECT_EQ(ReadWithPalmPdb(c, "palmdb-oracle-resources.prc"),
              "name=" + std::string(31, 'R') +
                  "\nresource=1\nbackup=0\nversion=0\nctime=-2082844800\nmtime=-2082844800\nmodnum=0\n"
                  "type=appl\ncreator=Test\nappinfo=\nsort=\n"
                  "resource tAIN 1000 6e616d65\n"
                  "resource code 1 4e75\n");
}

}  // namespace
}  // namespace palmdb
