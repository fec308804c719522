/*
 * Checks the shell's functions by calling them directly, without loading a plug-in library. The
 * table-driven tests run one loop over their cases and label failures with the case at hand.
 * ASSERT ends a test where the later checks depend on the result, while EXPECT lets the remaining
 * cases run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plugins/shell/ByteOrderWriters.h"
#include "plugins/shell/ConvertPrologue.h"
#include "plugins/shell/ExtensionMatch.h"
#include "plugins/shell/FileNameParts.h"
#include "plugins/shell/TextBuffers.h"

namespace plugin_shell {
namespace {

TEST(ExtensionMatches, WholeStringIgnoringAsciiCase) {
    const std::vector<std::string> csv{".csv"};
    const std::vector<std::string> html{".htm", ".html"};
    struct Case {
        const char* extension;
        const std::vector<std::string>* accepted;
        bool expected;
    };
    // Null must be refused before its length is taken. The entry with the byte C9 is five bytes
    // long, so it already differs from ".csv" in length.
    const Case cases[] = {
        {".csv", &csv, true},   {".CSV", &csv, true},   {".Csv", &csv, true},   {".CsV", &csv, true},
        {"csv", &csv, false},   {".csv ", &csv, false}, {".csv2", &csv, false}, {"", &csv, false},
        {".cs", &csv, false},   {nullptr, &csv, false}, {".HTML", &html, true}, {".htm", &html, true},
        {".ht", &html, false},  {"\xC9.csv", &csv, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionMatches(c.extension, *c.accepted), c.expected)
            << (c.extension ? c.extension : "(null)");
    }
}

TEST(SplitFileName, LikeTheRuntimesPathSplitter) {
    struct Case {
        const char* path;
        FileNameParts expected;
    };
    // The edge cases are a name that is all extension (".csv" leaves an empty base name), a dot
    // inside a folder, both kinds of slash in one path, and the empty path.
    const Case cases[] = {
        {"a.b.csv", {"", "", "a.b", ".csv"}},
        {"report.csv", {"", "", "report", ".csv"}},
        {"noext", {"", "", "noext", ""}},
        {".csv", {"", "", "", ".csv"}},
        {"C:\\dir.x\\name", {"C:", "\\dir.x\\", "name", ""}},
        {"D:\\X\\lsplugins\\pelican.dll", {"D:", "\\X\\lsplugins\\", "pelican", ".dll"}},
        {"rel/sub\\f.txt", {"", "rel/sub\\", "f", ".txt"}},
        {"", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        FileNameParts p = SplitFileName(c.path);
        EXPECT_EQ(p.drive, c.expected.drive) << c.path;
        EXPECT_EQ(p.folder, c.expected.folder) << c.path;
        EXPECT_EQ(p.baseName, c.expected.baseName) << c.path;
        EXPECT_EQ(p.extension, c.expected.extension) << c.path;
    }
}

TEST(PrepareConversion, DerivesPathsAndDatabaseName) {
    // Longer than both cuts, 31 and 27, so each naming has to shorten it.
    const std::string forty(40, 'n');
    struct Case {
        const char* name;
        std::string fileName;
        DatabaseNaming naming;
        std::string output;
        std::string database;
    };
    // With the 31 cut the output file keeps all 40 characters and only the database name is
    // shortened. With the _CSV naming both become 27 + 4 = 31 characters, while "ab" is below the
    // cut and simply gains the suffix.
    const Case cases[] = {
        {"two dots", "a.b.csv", DatabaseNaming::kBaseNameCut31, "D:\\out\\a.b.PDB", "a.b"},
        {"40 characters", forty + ".csv", DatabaseNaming::kBaseNameCut31, "D:\\out\\" + forty + ".PDB",
         std::string(31, 'n')},
        {"40 characters, _CSV naming", forty + ".csv", DatabaseNaming::kBaseNameCut27Csv,
         "D:\\out\\" + std::string(27, 'n') + "_CSV.PDB", std::string(27, 'n') + "_CSV"},
        {"short name, _CSV naming", "ab.csv", DatabaseNaming::kBaseNameCut27Csv, "D:\\out\\ab_CSV.PDB", "ab_CSV"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that the last check can show that a success leaves the buffer
        // alone.
        char message[256] = "untouched";
        ConversionPaths paths;
        ASSERT_TRUE(PrepareConversion("C:\\in\\", "D:\\out\\", c.fileName.c_str(), ".PDB", c.naming, message, paths))
            << c.name;
        EXPECT_EQ(paths.inputPath, "C:\\in\\" + c.fileName) << c.name;
        EXPECT_EQ(paths.outputPath, c.output) << c.name;
        EXPECT_EQ(paths.databaseName, c.database) << c.name;
        EXPECT_STREQ(message, "untouched") << c.name;
    }
}

TEST(PrepareConversion, RefusesPathsThatWouldNotFit) {
    const std::string folder = "C:\\" + std::string(240, 'f') + "\\";  // 244 characters
    struct Case {
        const char* name;
        std::string source, destination, fileName;
        bool accepted;
    };
    // Each pair sits on the limit: 244 + 11 + 4 = 259 characters pass and one more is refused. The
    // other path stays short, so only the path under test can cause the refusal. The last input
    // path has 256 characters and would fit, so it is the base name limit of 255 that refuses it.
    const Case cases[] = {
        {"input of 259 characters", folder, "D:\\", std::string(11, 'x') + ".csv", true},
        {"input of 260 characters", folder, "D:\\", std::string(12, 'x') + ".csv", false},
        {"output of 259 characters", "C:\\", folder, std::string(11, 'x') + ".PDB", true},
        {"output of 260 characters", "C:\\", folder, std::string(12, 'x') + ".PDB", false},
        {"base name of 256 characters", "", "", std::string(256, 'b'), false},
    };
    for (const Case& c : cases) {
        char message[256] = "";
        ConversionPaths paths;
        bool accepted = PrepareConversion(c.source.c_str(), c.destination.c_str(), c.fileName.c_str(), ".PDB",
                                          DatabaseNaming::kBaseNameCut31, message, paths);
        EXPECT_EQ(accepted, c.accepted) << c.name;
        // A search from the end limited to position 0 can match only at the start, so this tests
        // the prefix. An accepted case must not carry it.
        EXPECT_EQ(std::string(message).rfind("ERROR: path too long: ", 0) == 0, !c.accepted) << c.name;
        EXPECT_LT(std::string(message).size(), 256u) << c.name;
    }
}

TEST(CopyToBuffer, CutsToTheBufferAndTerminates) {
    char buffer[8];
    // The text has eight characters and the buffer eight bytes, so the last character gives way to
    // the NUL.
    CopyToBuffer(buffer, sizeof buffer, "exactly7");
    EXPECT_STREQ(buffer, "exactly");
    // The longer text is still in the buffer, and the NUL after "ok" must hide its remains.
    CopyToBuffer(buffer, sizeof buffer, "ok");
    EXPECT_STREQ(buffer, "ok");
    // Larger than the 256 bytes WriteMessage assumes, so the cut at 255 comes from its own limit
    // and not from this array.
    char message[300];
    WriteMessage(message, std::string(400, 'm'));
    EXPECT_EQ(std::string(message), std::string(255, 'm'));
}

TEST(ByteOrder, ChoiceFollowsTheProbes) {
    struct Case {
        std::uint16_t probe16;
        std::uint32_t probe32;
        bool chosen;
        bool exchange16, exchange32;
    };
    // In the last two cases one width reads as little-endian and the other as neither order, and
    // that alone must refuse the whole choice.
    const Case cases[] = {
        {0x0201, 0x04030201, true, true, true},    // little-endian
        {0x0102, 0x01020304, true, false, false},  // big-endian
        {0x0201, 0x03040102, false, false, false},  // a mixed 32-bit order
        {0x0000, 0x04030201, false, false, false},
    };
    for (const Case& c : cases) {
        ByteOrderChoice choice;
        ASSERT_EQ(ChooseByteOrder(c.probe16, c.probe32, choice), c.chosen) << std::hex << c.probe32;
        // After a refusal the test expects nothing of the two flags.
        if (!c.chosen) continue;
        EXPECT_EQ(choice.exchange16, c.exchange16);
        EXPECT_EQ(choice.exchange32, c.exchange32);
    }
}

TEST(ByteOrder, WritersProduceBigEndianBytes) {
    // The writers go through module-level converters, so the selection is made before the first
    // write.
    ASSERT_TRUE(SelectByteOrder());
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    WriteU16BE(0x0200, file);
    WriteU32BE(0x406F8000, file);
    WriteByte(0x1234, file);
    // C requires a repositioning between writing to a stream and reading from it.
    std::rewind(file);
    unsigned char bytes[8] = {};
    // Asks for eight bytes and expects 2 + 4 + 1 = 7, so a writer that put out too much would be
    // noticed. Of 0x1234 only the low byte 34 arrives.
    ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, file), 7u);
    std::fclose(file);
    const unsigned char expected[7] = {0x02, 0x00, 0x40, 0x6F, 0x80, 0x00, 0x34};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 7), std::vector<unsigned char>(expected, expected + 7));
}

}  // namespace
}  // namespace plugin_shell
