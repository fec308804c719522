// Short texts of any bytes convert: a file under 256 bytes is never binary,
// and its NUL bytes follow the line-break settings.
#include <gtest/gtest.h>

#include <cstring>

#include "ConvertDocument.h"
#include "LeaftonReader.h"
#include "TestHost.h"

namespace ebook::test {
namespace {

TEST(ShortText, NulBytesAreDroppedOrKeptByTheBreakSetting) {
    // The length is given because a string built from the literal alone would end at the first NUL
    // and hold just "a".
    const std::string input("a\0b\0\0c\nd\n\0", 10);
    const struct {
        const char* name;
        const char* source;
        // With -1 the four NULs go and both breaks stay, so 10 bytes become 6. With 1 each single
        // break becomes one space and the NULs stay, so the text keeps its 10 bytes.
        int singleBreakSpaces;
        std::string text;
    } cases[] = {
        {"by content, breaks kept", "mem:nul.htm", -1, "abc\nd\n"},
        {"by name, breaks kept", "mem:nul.txt", -1, "abc\nd\n"},
        {"by content, single breaks to a space", "mem:nul.htm", 1, std::string("a\0b\0\0c d \0", 10)},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.PutFile(c.source, Bytes(input.begin(), input.end()));
        ConversionRequest request;
        request.host = &host.table();
        request.sourcePath = c.source;
        request.destinationPath = "mem:out.pdb";
        std::strcpy(request.databaseName, "nul");
        // The .htm name leaves this at 0, so the engine has to recognise plain text by content;
        // the .txt name asks for it outright.
        request.options.plainText = std::strstr(c.source, ".txt") ? 1 : 0;
        request.options.removeCR = 1;
        request.options.singleBreakSpaces = c.singleBreakSpaces;
        ASSERT_EQ(ConvertDocument(request, host.Environment()), kEngineSuccess) << c.name;
        // The text is decoded from the finished book's records, so the NULs must also survive
        // compression and reading back. Comparing whole strings counts bytes after a NUL too.
        EXPECT_EQ(DecodeText(ReadLeaftonBook(host.File("mem:out.pdb")).textRecords), c.text) << c.name;
    }
}

}  // namespace
}  // namespace ebook::test
