// Doc databases as a source: text made by txt2pdbdoc, records decoded by
// hand-built cases, and bookmarks carried into a DOCUMENT link list.
#include <gtest/gtest.h>

#include <cstring>

#include "ConvertDocument.h"
#include "DocFixture.h"
#include "LeaftonReader.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {
namespace {

// The length comes from the string, so NUL bytes and bytes above 0x7F are kept.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The book and the text stay empty unless the conversion succeeded, so tests assert the result
// before they look at either.
struct Converted {
    int result;
    LeaftonBook book;
    std::string text;
};

// The ending of the path takes part in choosing how the source is read, hence the .pdb default.
// The request keeps a pointer into path, which outlives the call.
Converted ConvertDoc(const Bytes& doc, const std::string& path = "mem:in.pdb") {
    TestHost host;
    host.PutFile(path, doc);
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = path.c_str();
    request.destinationPath = "mem:out";
    Converted c{ConvertDocument(request, host.Environment()), {}, {}};
    // Checked before the result is looked at, so a refused source must give back its memory too.
    EXPECT_EQ(host.liveBlocks, 0);
    if (c.result == kEngineSuccess) {
        c.book = ReadLeaftonBook(host.File("mem:out"));
        c.text = DecodeText(c.book.textRecords);
    }
    return c;
}

TEST(DocImport, ConvertsWhatTxt2pdbdocWrote) {
    // 0xE9, 0xBF and 0xA1 fall in the ranges where Doc compression keeps its space pairs and back
    // references. The compressed form must therefore carry them inside literal runs, which the
    // import has to copy unchanged.
    std::string latin1 = "caf\xE9 cr\xE8me, na\xEFve \xBF\xA1 " + SampleProse(300, 5);
    const struct {
        const char* name;
        std::string text;
        const char* flags;
    } cases[] = {
        {"compressed prose", SampleProse(4096 * 5 + 77, 11), ""},
        {"uncompressed prose", SampleProse(4096 * 2 + 1, 12), "-c"},
        {"compressed latin-1", latin1, "-b"},
        {"uncompressed latin-1", latin1, "-c -b"},
        {"one record exactly", std::string(4096, 'z'), ""},
    };
    for (const auto& c : cases) {
        const std::string txt = ScratchPath("doc.txt");
        const std::string pdb = ScratchPath("doc.pdb");
        WriteDiskFile(txt, BytesOf(c.text));
        RunCommand(std::string("txt2pdbdoc ") + c.flags + " Doc " + txt + " " + pdb);
        // Decoding with the tool first shows that the fixture still holds the text. A difference
        // in the comparison after it then lies in the import.
        std::string decoded = RunCommand("txt2pdbdoc -d " + pdb);
        ASSERT_EQ(decoded, c.text) << c.name << ": the tool changed the text";
        Converted out = ConvertDoc(ReadDiskFile(pdb));
        ASSERT_EQ(out.result, kEngineSuccess) << c.name;
        EXPECT_EQ(out.text, c.text) << c.name;
        // Field 44 is the index of the DOCUMENT link list, and 0 says there is none, because these
        // sources have no bookmarks.
        EXPECT_EQ(palmdb::GetU16BE(out.book.recordZero.data() + 44), 0) << c.name;
    }
}

TEST(DocImport, DecodesRecordCodes) {
    // 0x02 copies the next two bytes, and 0xC1 is a space followed by 0xC1 ^ 0x80 = 'A'. A back
    // reference keeps the distance above its low three bits and the length less 3 in them: 0x0013
    // gives distance 19 >> 3 = 2 and length 3 + 3 = 6. The copy overlaps its own output, so "ab"
    // grows to eight bytes.
    const struct {
        const char* name;
        Bytes record;
        std::string text;
    } cases[] = {
        {"literals and runs", {'A', 0x02, 'x', 'y', 0xC1}, "Axy A"},
        {"back reference repeats bytes", {'a', 'b', 0x80, 0x13}, "abababab"},  // distance 2, length 6
        {"distance beyond the output yields nothing", {'q', 0x81, 0x00, 'r'}, "qr"},  // distance 32, 1 byte made
        {"reference before any output copies nothing", {0x80, 0x0B, 'z'}, "z"},
        {"literal run cut at the record end", {'a', 0x08, 'b'}, "ab"},
        {"zero and high ASCII bytes", {0x00, 0x09, 0x7F}, std::string("\0\t\x7F", 3)},
    };
    for (const auto& c : cases) {
        DocRecords doc;
        doc.text = {c.record};
        Converted out = ConvertDoc(BuildDoc(doc));
        ASSERT_EQ(out.result, kEngineSuccess) << c.name;
        // Defaults drop a NUL: conversions of single breaks are off.
        std::string expected = c.text;
        expected.erase(std::remove(expected.begin(), expected.end(), '\0'), expected.end());
        EXPECT_EQ(out.text, expected) << c.name;
    }
    DocRecords truncated;
    // 0x85 opens a two-byte back reference and the record ends before the second byte. Unlike a
    // literal run cut short, this fails the whole input.
    truncated.text = {{'a', 0x85}};
    EXPECT_EQ(ConvertDoc(BuildDoc(truncated)).result, kEngineTextInputFailed);
}

TEST(DocImport, RefusesARecordCountItCannotHold) {
    DocRecords doc;
    doc.text = {BytesOf("text")};
    Bytes file = BuildDoc(doc);
    // Record 0 starts after the 78-byte header, two 8-byte list entries and two bytes of padding,
    // at 96. Byte 9 in it is the low half of the big-endian record count.
    file[78 + 8 * 2 + 2 + 9] = 2;  // record 0 claims two text records, the file has one
    EXPECT_EQ(ConvertDoc(file).result, kEngineTextInputFailed);
}

TEST(DocImport, BookmarksBecomeADocumentLinkList) {
    DocRecords doc;
    // Compression 1 is Doc's code for plain text, so the records are read as they stand.
    doc.compression = 1;
    doc.text = {BytesOf("ab\r\ncdefghijkl"), BytesOf("second record")};
    // Offset 10 lies after a removed CR, so its target moves one byte back;
    // one past the text points at its end; the 24-byte record ends the
    // bookmarks.
    doc.extra = {Bookmark("Tens", 10), Bookmark("Start", 5000), Bookmark("A very long bookmark name", 16),
                 Bookmark("Ignored", 1, 24), Bookmark("After", 2)};
    // The source text is 14 + 13 = 27 bytes and loses its one CR, leaving 26. Offset 10 becomes 9,
    // 16 becomes 15, and 5000 is held at 26.
    Converted out = ConvertDoc(BuildDoc(doc));
    ASSERT_EQ(out.result, kEngineSuccess);
    EXPECT_EQ(out.text, "ab\ncdefghijklsecond record");
    const std::uint8_t* zero = out.book.recordZero.data();
    const std::size_t listIndex = palmdb::GetU16BE(zero + 18);
    ASSERT_EQ(out.book.records.size(), listIndex + 1);
    // With no other extra records the list takes the first extra index, which is also the last
    // record of the book. There is no GLOBAL list and no page count.
    EXPECT_EQ(palmdb::GetU16BE(zero + 44), listIndex);
    EXPECT_EQ(palmdb::GetU16BE(zero + 42), 0);
    EXPECT_EQ(palmdb::GetU16BE(zero + 36), 0);

    // The list counts 3 names in 28 bytes: 5 + 6 + 16 = 27 with their NULs, rounded up to even.
    // The long name is cut to 15 characters so that it fits 16 with its NUL.
    Bytes expected = {0, 8, 0, 0, 0, 3, 0, 28};
    for (const char* name : {"Tens", "Start", "A very long boo"}) expected.insert(expected.end(), name, name + std::strlen(name) + 1);
    expected.push_back(0);  // names are padded to an even length
    // The targets follow the padded names as 32-bit big-endian values, in the order of the
    // bookmarks.
    for (std::uint32_t target : {9u, 26u, 15u}) palmdb::PutU32BE(expected, target);
    EXPECT_EQ(out.book.records[listIndex], expected);
}

TEST(DocImport, ANonBookmarkRecordAfterTheTextLeavesNoList) {
    DocRecords doc;
    doc.text = {BytesOf("words")};
    // Seven bytes is not the size of a bookmark, so the record is passed over without failing the
    // conversion. Just record 0 and the two text records remain.
    doc.extra = {Bytes(7, 1)};
    Converted out = ConvertDoc(BuildDoc(doc));
    ASSERT_EQ(out.result, kEngineSuccess);
    EXPECT_EQ(out.book.records.size(), 3u);
    EXPECT_EQ(palmdb::GetU16BE(out.book.recordZero.data() + 44), 0);
}

TEST(DocImport, ANameEndingInTxtIsReadAsPlainText) {
    DocRecords doc;
    doc.text = {BytesOf("inside")};
    // Built by hand because ConvertDoc has no way to set an option.
    ConversionRequest request;
    TestHost host;
    host.PutFile("mem:in.txt", BuildDoc(doc));
    request.host = &host.table();
    request.sourcePath = "mem:in.txt";
    request.destinationPath = "mem:out";
    request.options.plainText = 1;
    ASSERT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess);
    std::string text = DecodeText(ReadLeaftonBook(host.File("mem:out")).textRecords);
    // The database header itself becomes the text: it starts with the name, and the type and
    // creator stand side by side further on.
    EXPECT_EQ(text.substr(0, 3), "Doc");
    EXPECT_NE(text.find("TEXtREAd"), std::string::npos);
}

}  // namespace
}  // namespace ebook::test
