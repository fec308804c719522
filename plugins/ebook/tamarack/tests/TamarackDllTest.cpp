// tamarack.dll through its real exports, with its settings in the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "host/PluginApi.h"

namespace {

// Calls the DLL's exports directly on small source files written to a temporary folder, then
// checks the return value, the message and the bytes of the resulting .PDB. Settings are written
// to the registry between calls and take effect at the next call without reloading the DLL. The
// fixture's Convert wraps the export, and BigEndian32 reads the database: the number at offset 78
// is the position of record zero, and the text length stands 12 bytes into that record. Most
// checks compare this length, not the text. The registry key and the list in Progress outlast a
// test, so both are cleared in SetUp.
const char kSettingsKey[] = "Software\\Leafton\\tamarack";

using testkit::ProgramFolder;

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    // Each byte is made unsigned first, since a plain char of 0x80 or more may be negative and
    // would fill the higher bits with ones. The bytes 00 00 01 02 give 258. The caller makes sure
    // that four bytes are there.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) << 24 |
                                      static_cast<unsigned char>(bytes[at + 1]) << 16 |
                                      static_cast<unsigned char>(bytes[at + 2]) << 8 |
                                      static_cast<unsigned char>(bytes[at + 3]));
}

// The callback is a plain function pointer without a context argument, so the calls are gathered
// in a static list. It must be cleared before a conversion whose calls are examined.
struct Progress {
    static inline std::vector<std::pair<int, std::string>> calls;
    static int LS_PLUGIN_CALL Record(int step, int total, const char* text) {
        EXPECT_EQ(total, 100);
        // The text is copied into a string, so the pointer need not stay valid after the callback.
        calls.emplace_back(step, text);
        return 0;
    }
};

class Tamarack : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        module_ = LoadLibraryA((ProgramFolder() + "tamarack.dll").c_str());
        ASSERT_NE(module_, nullptr);
        Progress::calls.clear();
    }
    void TearDown() override {
        // Function pointers obtained through Get point into the DLL and must not be used after
        // this.
        if (module_) FreeLibrary(module_);
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    }

    // The cast cannot check the type: Fn has to match the export's signature and calling
    // convention as PluginApi.h declares them.
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    // Type and size are left to the caller, so that a test can also store values of the wrong type
    // or length.
    static void SetValue(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    static void SetDword(const char* name, DWORD value) { SetValue(name, REG_DWORD, &value, sizeof value); }

    std::vector<std::string> ConversionList() const {
        StringArray* list = Get<GetConversionListFn>("GetConversionList")();
        std::vector<std::string> items;
        EXPECT_NE(list, nullptr);
        // A function that returns a value cannot use ASSERT, so a null list is reported above and
        // the function is left here by hand.
        if (!list) return items;
        for (int i = 0; i < list->GetSize(); ++i) items.emplace_back(list->GetAt(i));
        // The array belongs to the caller. Its strings are copied before it is deleted.
        delete list;
        return items;
    }

    int Convert(const testkit::TempFolder& folder, const std::string& fileName, std::string& message,
                ProgressCallback progress = nullptr) const {
        return Convert(folder.Path(), folder.Path(), fileName, message, progress);
    }
    int Convert(const std::string& sourceFolder, const std::string& destinationFolder, const std::string& fileName,
                std::string& message, ProgressCallback progress = nullptr) const {
        char buffer[kPluginMessageSize];
        // With the buffer filled beforehand, a message that was not written shows as a row of x.
        // The zero in the last byte ends the string inside the buffer even if the export wrote no
        // terminator.
        std::memset(buffer, 'x', sizeof buffer);
        buffer[sizeof buffer - 1] = 0;
        int result = Get<ConvertFn>("Convert")(sourceFolder.c_str(), destinationFolder.c_str(), fileName.c_str(),
                                                buffer, progress);
        message = buffer;
        return result;
    }

    HMODULE module_ = nullptr;
};

TEST_F(Tamarack, IdentityAndExtensionsFollowTheSettings) {
    char name[kPluginNameSize] = "";
    char version[kPluginVersionSize] = "";
    EXPECT_STREQ(Get<GetPluginNameFn>("GetPluginName")(name), "Leafton(TM) Plug-in");
    EXPECT_STREQ(Get<GetPluginVersionFn>("GetPluginVersion")(version), "1.10");
    auto canConvert = Get<CanConvertFn>("CanConvert");
    // Only the low byte of the result is tested, so the higher bits do not matter. The capital
    // letters check that the extension is compared without regard to case.
    EXPECT_TRUE(canConvert(".HTML") & 0xFF);
    EXPECT_TRUE(canConvert(".htm") & 0xFF);
    EXPECT_FALSE(canConvert(".txt") & 0xFF);
    EXPECT_EQ(ConversionList(), (std::vector<std::string>{".htm", ".html"}));

    SetDword("TextFiles", 7);  // any non-zero value switches on
    EXPECT_TRUE(canConvert(".TXT") & 0xFF);
    EXPECT_EQ(ConversionList(), (std::vector<std::string>{".htm", ".html", ".txt"}));

    SetDword("HTMLFiles", 0);
    SetDword("TextFiles", 0);
    // The same function pointer gives a new answer, so the settings are read at the call and not
    // when the DLL is loaded.
    EXPECT_FALSE(canConvert(".htm") & 0xFF);
    EXPECT_EQ(ConversionList(), std::vector<std::string>{});

    // Only a whole REG_DWORD counts; anything else leaves the default.
    const BYTE zeros[4] = {0, 0, 0, 0};
    // The data is zero in all three attempts: were one of them accepted, HTML files would be
    // switched off and .htm refused. This one has the right size but the wrong type, the next the
    // right type but one byte, the last is a string.
    SetValue("HTMLFiles", REG_BINARY, zeros, sizeof zeros);
    EXPECT_TRUE(canConvert(".htm") & 0xFF);
    SetValue("HTMLFiles", REG_DWORD, zeros, 1);
    EXPECT_TRUE(canConvert(".htm") & 0xFF);
    SetValue("HTMLFiles", REG_SZ, "0000000", 8);
    EXPECT_TRUE(canConvert(".htm") & 0xFF);
}

TEST_F(Tamarack, ConvertsPlainTextAndReportsProgress) {
    testkit::TempFolder folder;
    std::string text;
    // 3000 lines of 20 characters plus the digits of their numbers make 70890 bytes. Less 3000
    // carriage returns, 67890 are expected, more than 16 bits can hold.
    for (int i = 0; i < 3000; ++i) text += "Line " + std::to_string(i) + " of the book.\r\n";
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "my.long.book.TXT", text));
    std::string message;
    ASSERT_EQ(Convert(folder, "my.long.book.TXT", message, &Progress::Record), 0);
    EXPECT_EQ(message, "Conversion successfully completed.");
    // Only the last extension is replaced; the dots inside the name stay, in the file name as in
    // the database name.
    std::string database = testkit::ReadFileBytes(folder / "my.long.book.PDB");
    ASSERT_GT(database.size(), 78u + 8 + 64);
    // The database name stands at the very start of the file and ends with a zero byte.
    EXPECT_STREQ(database.c_str(), "my.long.book");
    EXPECT_EQ(database.substr(60, 8), "ToGoToGo");
    std::uint32_t recordZero = BigEndian32(database, 78);
    EXPECT_EQ(BigEndian32(database, recordZero + 12), text.size() - 3000);  // CRs removed by default

    ASSERT_GE(Progress::calls.size(), 3u);
    // The first call carries the step -1 and the name; it is left out of the rising sequence
    // checked below.
    EXPECT_EQ(Progress::calls.front(), (std::pair<int, std::string>{-1, "my.long.book"}));
    int last = 0;
    bool reachedHalf = false;
    for (std::size_t i = 1; i < Progress::calls.size(); ++i) {
        // From 0 on the steps may repeat but not fall, and 50 must be among them exactly.
        EXPECT_GE(Progress::calls[i].first, last);
        EXPECT_EQ(Progress::calls[i].second, "my.long.book");
        last = Progress::calls[i].first;
        reachedHalf |= last == 50;
    }
    EXPECT_TRUE(reachedHalf);
    EXPECT_EQ(last, 100);
}

TEST_F(Tamarack, TextSettingsApplyToTheNextConversion) {
    testkit::TempFolder folder;
    // 14 bytes: 3 + 2 + 3 + 1 + 5. Without the carriage return 13 are left. A line break or tab
    // turned into n spaces gives 13 - 1 + n: 15 for three, 16 for four, and 112 for a count
    // clamped to 100.
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "a.txt", "one\r\ntwo\tthree"));
    const struct {
        const char* name;
        std::vector<std::pair<const char*, DWORD>> values;
        std::uint32_t length;
    } cases[] = {{"defaults", {}, 13},
                 {"keep CR", {{"RemoveCR", 0}}, 14},
                 {"single break to spaces", {{"ConvertSLBtoSP", 1}, {"SLBtoSPCount", 3}}, 15},
                 {"tab to spaces", {{"TabConvert", 2}, {"TabToSPCount", 4}}, 16},
                 // Counts beyond what the sheet offers are clamped to its highest.
                 {"tab to very many spaces", {{"TabConvert", 2}, {"TabToSPCount", 0x7FFFFFFF}}, 112},
                 {"single break to very many spaces", {{"ConvertSLBtoSP", 1}, {"SLBtoSPCount", 5000}}, 112}};
    for (const auto& c : cases) {
        // Without this the values of one case would still apply in the next.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        for (auto [name, value] : c.values) SetDword(name, value);
        std::string message;
        ASSERT_EQ(Convert(folder, "a.txt", message), 0) << c.name;
        std::string database = testkit::ReadFileBytes(folder / "a.PDB");
        EXPECT_EQ(BigEndian32(database, BigEndian32(database, 78) + 12), c.length) << c.name;
    }
}

TEST_F(Tamarack, FailuresGiveTheirMessagesAndLeaveNoDatabase) {
    testkit::TempFolder folder;
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "words.txt", "some words"));
    std::string message;
    EXPECT_EQ(Convert(folder, "missing.htm", message), 1);
    EXPECT_EQ(message, "Error opening source file.");
    // The content decides, not the extension: the file is called .htm but begins with the
    // signature of a ZIP archive.
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "archive.htm", std::string("PK\x03\x04 an archive")));
    EXPECT_EQ(Convert(folder, "archive.htm", message), 1);
    EXPECT_EQ(message, "Source file is not a supported type.");
    EXPECT_FALSE(testkit::FileExists(folder / "archive.PDB"));

    char saved[MAX_PATH] = "";
    DWORD had = GetEnvironmentVariableA("TMP", saved, sizeof saved);
    // Points TMP at a folder that does not exist, so the temporary file cannot be created there.
    SetEnvironmentVariableA("TMP", (folder.Path() + std::string(240, 't') + "\\").c_str());
    EXPECT_EQ(Convert(folder, "words.txt", message), 1);
    // Put back right after the conversion, since the variable belongs to the whole process and
    // later tests need it. A null pointer removes the variable if it was not set before.
    SetEnvironmentVariableA("TMP", had ? saved : nullptr);
    EXPECT_EQ(message, "Error opening temporary file.");
    EXPECT_FALSE(testkit::FileExists(folder / "words.PDB"));
}

TEST_F(Tamarack, ConvertsHtmlPagesNamedByTheirTitle) {
    testkit::TempFolder folder;
    // The blanks before the title are dropped and the rest is cut after 31 characters, which with
    // the closing zero fill the 32-byte name field. A page without a title takes the name of its
    // file.
    const std::string page = "<HTML><HEAD><TITLE>  A page whose title runs past thirty-one letters </TITLE></HEAD>"
                             "<BODY><H1>Head</H1>Some <B>bold</B> text.<IMG SRC=pic.gif ALT=\"[picture]\"><HR>"
                             "<P>End.</BODY></HTML>";
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "titled.htm", page));
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "untitled.html", "<p>No title &amp; no head.</p>"));
    const struct {
        const char* file;
        const char* database;
        DWORD altText;
        std::string name;
    } cases[] = {
        {"titled.htm", "titled.PDB", 1, "A page whose title runs past th"},
        {"untitled.html", "untitled.PDB", 1, "untitled"},
        {"titled.htm", "titled.PDB", 0, "A page whose title runs past th"},
    };
    for (const auto& c : cases) {
        // Written for each case, because the value stays in the registry: the third case converts
        // the first page again with the alternative text off.
        SetDword("IncludeAltText", c.altText);
        Progress::calls.clear();
        std::string message;
        ASSERT_EQ(Convert(folder, c.file, message, &Progress::Record), 0) << c.file;
        EXPECT_EQ(message, "Conversion successfully completed.");
        std::string database = testkit::ReadFileBytes(folder / c.database);
        ASSERT_GT(database.size(), 78u);
        EXPECT_EQ(std::string(database.c_str()), c.name);
        // The text itself is checked by the native tests; here its length.
        std::string text = std::string(c.file) == "untitled.html" ? "\n\nNo title & no head.\n\n"
                           : c.altText ? "\nHead\n\nSome bold text.[picture]\n\n\nEnd.\n"
                                       : "\nHead\n\nSome bold text.\n\n\nEnd.\n";
        // For the titled page 39 bytes with the alternative text and 30 without it, since
        // "[picture]" has nine characters. In the other page &amp; counts as the single character
        // it stands for.
        EXPECT_EQ(BigEndian32(database, BigEndian32(database, 78) + 12), text.size()) << c.file;
        // Progress rises from the start to the end, except where the
        // record groups begin again at their own range.
        ASSERT_GE(Progress::calls.size(), 4u);
        EXPECT_EQ(Progress::calls.back().first, 100);
        bool sawRecordGroups = false;
        for (const auto& call : Progress::calls) sawRecordGroups |= call.first == 50;
        EXPECT_TRUE(sawRecordGroups);
    }
}

// The length of the text of the book the page and its links made.
std::uint32_t BookTextLength(const std::string& database) {
    // A database too short to hold these fields gives 0 and is not read beyond its end.
    return database.size() > 94 ? BigEndian32(database, BigEndian32(database, 78) + 12) : 0;
}

// Each page links one path; a path a link may not open must end like a
// missing file, with the note, where Windows (and Wine) would open a
// device, a stream or a share of another machine.
TEST_F(Tamarack, LinkedPagesComeOnlyFromPathsALinkMayOpen) {
    testkit::TempFolder folder;
    // Long enough to tell the outcomes apart: a followed link makes the book longer than 600
    // bytes, while a refused one leaves only the short note.
    const std::string page = std::string(600, 'p');
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "a.htm", page));
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "b.htm:x", page));
    // Wine keeps the shares of \\srv\share under the prefix.
    const char* prefix = std::getenv("WINEPREFIX");
    // The share is built inside the Wine prefix, so the test needs this variable.
    ASSERT_NE(nullptr, prefix);
    const std::string unc = std::string("Z:") + prefix + "\\dosdevices\\unc";
    // CreateDirectoryA makes one level at a time, hence the order from the outside in. A folder
    // left from an earlier run is no error.
    for (const std::string& dir : {unc, unc + "\\srv", unc + "\\srv\\share", unc + "\\srv\\share\\site"})
        CreateDirectoryA(dir.c_str(), nullptr);
    ASSERT_TRUE(testkit::WriteFileBytes(unc + "\\srv\\share\\c.htm", page));
    ASSERT_TRUE(testkit::WriteFileBytes("\\\\srv\\share\\site\\index.htm", "<A HREF=../c.htm>c</A>"));
    // Proves that the share can really be read. Otherwise the refused links below could look
    // missing only because the share was not there.
    ASSERT_EQ(page, testkit::ReadFileBytes("\\\\srv\\share\\c.htm"));

    auto lengthFor = [&](const std::string& href) {
        // A link holds characters that a file name may not, so the page is named after a hash of
        // the link.
        const std::string name = "index" + std::to_string(std::hash<std::string>()(href) % 100000) + ".htm";
        EXPECT_TRUE(testkit::WriteFileBytes(folder / name, "<A HREF=\"" + href + "\">c</A>"));
        std::string message;
        EXPECT_EQ(0, Convert(folder, name, message)) << href << ": " << message;
        return BookTextLength(testkit::ReadFileBytes(folder / (name.substr(0, name.size() - 4) + ".PDB")));
    };
    // The yardstick for a refusal: each forbidden path must give a book of just this length.
    const std::uint32_t missing = lengthFor("missing.htm");
    const std::uint32_t followed = lengthFor("a.htm");
    EXPECT_GT(followed, page.size());
    EXPECT_LT(missing, page.size());
    for (const char* refused : {"nul.htm", "NUL", "b.htm:x", "\\\\srv\\share\\c.htm", "//srv/share/c.htm",
                                "file:////srv/share/c.htm"})
        EXPECT_EQ(missing, lengthFor(refused)) << refused;

    // A page on a share follows its links within that share.
    std::string message;
    // ../c.htm leaves the folder site but stays on the share, so it is followed. Link text and
    // linked page are the same as for a.htm, which is why the lengths can be compared.
    ASSERT_EQ(0, Convert("\\\\srv\\share\\site\\", folder.Path(), "index.htm", message)) << message;
    EXPECT_EQ(followed, BookTextLength(testkit::ReadFileBytes(folder / "index.PDB")));
}

// A chain of pages deeper than the default depth: a stored negative depth
// follows every link, as a depth of the chain's own length does.
TEST_F(Tamarack, ANegativeLinkDepthConvertsTheWholeSite) {
    testkit::TempFolder folder;
    const int levels = 5;
    for (int level = 0; level < levels; ++level) {
        const std::string next = level + 1 < levels ? "<A HREF=level" + std::to_string(level + 1) + ".htm>on</A>" : "";
        // Each page has 300 letters of its own, so a page left out shortens the book clearly.
        ASSERT_TRUE(testkit::WriteFileBytes(folder / ("level" + std::to_string(level) + ".htm"),
                                            "<P>" + std::string(300, static_cast<char>('a' + level)) + next));
    }
    auto lengthWith = [&](const DWORD* depth) {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        // A null pointer leaves the value out of the registry, and the default depth applies.
        if (depth) SetDword("MaxLinkDepth", *depth);
        std::string message;
        EXPECT_EQ(0, Convert(folder, "level0.htm", message)) << message;
        return BookTextLength(testkit::ReadFileBytes(folder / "level0.PDB"));
    };
    // Five pages are joined by four links, so a depth of 4 reaches the last and the default of 3
    // ends at level3. The last number is the lowest a signed 32-bit value can hold; it has no
    // positive counterpart, so negating it would overflow.
    const DWORD whole = levels - 1, stored = static_cast<DWORD>(-1), lowest = 0x80000000;
    const std::uint32_t wholeLength = lengthWith(&whole);
    EXPECT_LT(lengthWith(nullptr), wholeLength) << "the default depth of 3 stops before the last page";
    EXPECT_EQ(wholeLength, lengthWith(&stored));
    EXPECT_EQ(wholeLength, lengthWith(&lowest));
}

TEST_F(Tamarack, ADocSourceKeepsItsDatabaseName) {
    testkit::TempFolder folder;
    // A Doc database of one stored text record, whatever its file is called.
    std::string doc(78, '\0');
    doc.replace(0, 12, "Doc inside!!");
    doc.replace(60, 8, "TEXtREAd");
    // The low byte of the record count in the header: two records, the Doc header and the text.
    doc[77] = 2;
    const std::string text = "Stored text.";
    // The 78-byte header, two list entries of 8 bytes and 2 filler bytes put the first record at
    // 96. It is 16 bytes long, so the text begins at 112. Both offsets fit into the last byte of
    // their entries.
    const std::size_t first = 78 + 2 * 8 + 2;
    const std::size_t second = first + 16;
    doc += std::string{0, 0, 0, static_cast<char>(first), 0, 0, 0, 0};
    doc += std::string{0, 0, 0, static_cast<char>(second), 0, 0, 0, 1};
    doc += std::string(2, '\0');
    // The Doc header, big-endian: 1 for uncompressed text, the text length of 12, one text record,
    // and a record size of 0x1000, or 4096.
    doc += std::string{0, 1, 0, 0, 0, 0, 0, static_cast<char>(text.size()), 0, 1, 0x10, 0, 0, 0, 0, 0};
    doc += text;
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "novel.htm", doc));
    std::string message;
    ASSERT_EQ(Convert(folder, "novel.htm", message), 0) << message;
    std::string database = testkit::ReadFileBytes(folder / "novel.PDB");
    // The name inside the source is kept; novel, the name of the file, is not used.
    EXPECT_STREQ(database.c_str(), "Doc inside!!");
    EXPECT_EQ(BigEndian32(database, BigEndian32(database, 78) + 12), text.size());
}

TEST_F(Tamarack, AFailedConversionKeepsTheOlderBook) {
    testkit::TempFolder folder;
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "book.txt", "A good book.\r\n"));
    std::string message;
    ASSERT_EQ(Convert(folder, "book.txt", message), 0) << message;
    // Kept to compare with later: book.txt and book.htm both convert to book.PDB.
    const std::string good = testkit::ReadFileBytes(folder / "book.PDB");

    // A Doc header that claims more text records than the file holds.
    std::string bad(78, '\0');
    bad.replace(60, 8, "TEXtREAd");
    bad[77] = 1;
    bad += std::string{0, 0, 0, 78 + 8 + 2, 0, 0, 0, 0} + std::string(2, '\0');
    // Announces compressed text in nine text records, while the record list above holds this
    // header alone.
    bad += std::string{0, 2, 0, 0, 0, 0, 0, 9, 0, 9, 0x10, 0, 0, 0, 0, 0};
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "book.htm", bad));
    EXPECT_EQ(Convert(folder, "book.htm", message), 1);
    EXPECT_EQ(message, "Error during preprocessing.");
    // Compared byte for byte, so a book only partly overwritten would show as well.
    EXPECT_EQ(testkit::ReadFileBytes(folder / "book.PDB"), good);
    EXPECT_FALSE(testkit::FileExists(folder / "book.PDB.tmp"));
}

TEST_F(Tamarack, AShortTextWithNulBytesConverts) {
    testkit::TempFolder folder;
    // The length is given because the string would otherwise end at the first zero byte. Of the
    // ten bytes four are zero; they are dropped and six remain.
    const std::string zeros("a\0b\0\0c\nd\n\0", 10);
    for (const char* name : {"zeros.htm", "zeros.txt"}) {
        ASSERT_TRUE(testkit::WriteFileBytes(folder / name, zeros));
        std::string message;
        EXPECT_EQ(Convert(folder, name, message), 0) << name;
        EXPECT_EQ(message, "Conversion successfully completed.") << name;
        // Both sources write the same file, so it is read before the second conversion replaces
        // it.
        std::string database = testkit::ReadFileBytes(folder / "zeros.PDB");
        ASSERT_GT(database.size(), 78u + 8 + 16) << name;
        EXPECT_EQ(BigEndian32(database, BigEndian32(database, 78) + 12), 6u) << name;  // "abc\nd\n"
    }
    // A reserved device name is no file: refused at open, not converted
    // from an empty device into a device.
    std::string message;
    EXPECT_EQ(Convert(folder, "nul.htm", message), 1);
    EXPECT_EQ(message, "Error opening source file.");
}

TEST_F(Tamarack, AnInputOfTwoGibibytesIsRefusedAtOpen) {
    testkit::TempFolder folder;
    const std::string path = folder / "huge.txt";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // 2147483648 bytes, one more than a signed 32-bit number can hold.
    size.QuadPart = 0x80000000LL;  // sparse on the test machine's file systems
    // Moving the end of the file gives it its size without writing the data.
    const bool sized = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // Closed before the assertion, which may leave the test, and before Convert: the file was
    // opened without sharing, so nothing else could read it.
    CloseHandle(file);
    ASSERT_TRUE(sized);
    std::string message;
    EXPECT_EQ(Convert(folder, "huge.txt", message), 1);
    EXPECT_EQ(message, "Error opening source file.");
    EXPECT_FALSE(testkit::FileExists(folder / "huge.PDB"));
    DeleteFileA(path.c_str());
}

}  // namespace

// Image sources through the real export: each becomes an image-only
// database whose bitmap follows the image settings in the registry.
TEST_F(Tamarack, ImageSourcesBecomeImageOnlyDatabases) {
    testkit::TempFolder folder;
    const struct {
        const char* seed;
        std::uint16_t width, height;  // of the prepared image at MaxWidth 24
    } cases[] = {{"pal4.bmp", 24, 15}, {"bw.gif", 24, 16}, {"odd-prog.jpg", 17, 9}, {"tiny.jpg", 1, 1}};
    SetDword("MaxWidth", 24);
    SetDword("Dither", 0);
    for (const auto& c : cases) {
        const std::string bytes = testkit::ReadFileBytes(std::string(LS_SEED_IMAGES) + "\\" + c.seed);
        ASSERT_FALSE(bytes.empty()) << c.seed;
        // The name holds hyphens and one dot; what stands before the last dot becomes both the
        // file name and the database name.
        const std::string name = std::string("picture-") + c.seed;
        ASSERT_TRUE(testkit::WriteFileBytes(folder / name, bytes));
        std::string message;
        ASSERT_EQ(Convert(folder, name, message), 0) << c.seed << ": " << message;
        const std::string stem = name.substr(0, name.find_last_of('.'));
        const std::string database = testkit::ReadFileBytes(folder / (stem + ".PDB"));
        // One bit per pixel, with rows filled up to whole 16-bit words: widths of 17 and 24 take 4
        // bytes, a width of 1 takes 2.
        const std::uint32_t rowBytes = (c.width + 15) / 16 * 2;
        // For pal4.bmp this is 252 + 16 + 4 * 15 = 328 bytes.
        ASSERT_EQ(database.size(), 252 + 16 + rowBytes * c.height) << c.seed;
        EXPECT_EQ(database.c_str(), stem) << c.seed;
        EXPECT_EQ(database.substr(60, 8), "ToGoToGo");
        // Width and height share one number, the width in the upper 16 bits: 24 by 15 is
        // 0x0018000F. The same pair is expected at both offsets.
        EXPECT_EQ(BigEndian32(database, 244), static_cast<std::uint32_t>(c.width << 16 | c.height)) << c.seed;
        EXPECT_EQ(BigEndian32(database, 252), static_cast<std::uint32_t>(c.width << 16 | c.height)) << c.seed;
    }
    // A picture that does not decode is a conversion error and leaves nothing.
    ASSERT_TRUE(testkit::WriteFileBytes(folder / "broken.gif", std::string("GIF89a") + std::string(20, '\x01')));
    std::string message;
    EXPECT_EQ(Convert(folder, "broken.gif", message), 1);
    EXPECT_FALSE(testkit::FileExists(folder / "broken.PDB"));
}

// An HTML source with IncludeImages set: its pictures become image records.
TEST_F(Tamarack, TheImagesOfAnHtmlSourceBecomeImageRecords) {
    testkit::TempFolder folder;
    // The pictures are put beside the page, because its IMG tags name them without a folder.
    for (const char* seed : {"pal4.bmp", "bw.gif"})
        ASSERT_TRUE(testkit::WriteFileBytes(folder / seed,
                                            testkit::ReadFileBytes(std::string(LS_SEED_IMAGES) + "\\" + seed)));
    ASSERT_TRUE(testkit::WriteFileBytes(
        folder / "page.htm", "<HTML><BODY>A cat<IMG SRC=pal4.bmp><IMG SRC=\"bw.gif\"><IMG SRC=pal4.bmp></BODY></HTML>"));
    // Off by default; without it the page would be converted without its pictures.
    SetDword("IncludeImages", 1);
    std::string message;
    ASSERT_EQ(Convert(folder, "page.htm", message), 0) << message;
    const std::string database = testkit::ReadFileBytes(folder / "page.PDB");
    const std::uint32_t recordZero = BigEndian32(database, 78);
    // The read below takes the four bytes from 50 to 53 of record zero.
    ASSERT_GT(database.size(), recordZero + 54);
    // The mask keeps the lower 16 bits, the field at offset 52. The page has three IMG tags but
    // names only two files.
    EXPECT_EQ(BigEndian32(database, recordZero + 50) & 0xFFFF, 2u);  // two images, the bitmap once
}
