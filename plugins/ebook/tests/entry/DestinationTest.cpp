// The database is written under a scratch name beside the destination and
// moved into place only on success: an older book of the destination's name
// survives every failure and cancellation, and no scratch file stays.
#include <gtest/gtest.h>

#include <cstring>

#include "ConvertDocument.h"
#include "DocFixture.h"
#include "HostCalls.h"
#include "LeaftonReader.h"
#include "plugins/shell/ScratchFile.h"

namespace ebook::test {
namespace {

// At eight bytes this is too short to be a database, so it can't be mistaken for a converted book.
const Bytes kOlderBook = {'o', 'l', 'd', ' ', 'b', 'o', 'o', 'k'};

// A Doc database whose record 0 claims more text records than it has.
Bytes BadDoc() {
    DocRecords doc;
    doc.text = {Bytes{'h', 'i'}};
    Bytes bytes = BuildDoc(doc);
    // A Palm database header takes 78 bytes. The first record entry follows it and opens with that
    // record's offset, four bytes with the high one first.
    const std::size_t recordZero = (bytes[78] << 24) | (bytes[79] << 16) | (bytes[80] << 8) | bytes[81];
    // Bytes 8 and 9 of record 0 hold the text record count, high byte first, so the count now
    // reads 5 while the file has one text record.
    bytes[recordZero + 9] = 5;
    return bytes;
}

// The request holds only pointers into both strings, so they must outlive the call.
int Convert(TestHost& host, const std::string& source, const std::string& destination) {
    ConversionRequest request;
    request.host = &host.table();
    request.sourcePath = source.c_str();
    request.destinationPath = destination.c_str();
    std::strcpy(request.databaseName, "Book");
    return ConvertDocument(request, host.Environment());
}

TEST(Destination, AnOlderBookSurvivesEveryFailure) {
    const struct {
        const char* name;
        Bytes source;
        // Names the field of Faults that receives the value of at. Null leaves the host without a
        // fault, because the bad Doc file fails by itself.
        int Faults::*fault;
        int at;
        int result;
    } cases[] = {
        {"bad Doc file", BadDoc(), nullptr, 0, kEngineTextInputFailed},
        {"cancelled", Bytes(5000, 'x'), &Faults::cancelStage, kStagePlainText, kEngineCancelled},
        {"a write fails", Bytes(5000, 'x'), &Faults::write, 1, kEngineTextInputFailed},
        {"replacing fails", Bytes(5000, 'x'), &Faults::replace, 1, kEngineDestinationNotCreated},
    };
    for (const std::string& destination : {std::string("mem:book.pdb"), ScratchPath("older-book.pdb")}) {
        for (const auto& c : cases) {
            const std::string where = std::string(c.name) + " onto " + destination;
            TestHost host;
            host.PutFile("mem:source", c.source);
            host.PutFile(destination, kOlderBook);
            if (c.fault) host.faults.*c.fault = c.at;
            EXPECT_EQ(Convert(host, "mem:source", destination), c.result) << where;
            EXPECT_EQ(host.File(destination), kOlderBook) << where;
            EXPECT_FALSE(host.Exists(plugin_shell::ScratchPathFor(destination))) << where;
        }
        // The same source and older book succeed on a host without faults, so the failures above
        // come from the fault and not from the setup.
        TestHost host;
        host.PutFile("mem:source", Bytes(5000, 'x'));
        host.PutFile(destination, kOlderBook);
        ASSERT_EQ(Convert(host, "mem:source", destination), kEngineSuccess) << destination;
        const Bytes book = host.File(destination);
        // Guards the reads of bytes 60 to 67 below; the older book, 8 bytes long, would stop here.
        ASSERT_GT(book.size(), 78u);
        // The header keeps the four-byte type at 60 and the four-byte creator at 64.
        EXPECT_EQ(std::string(book.begin() + 60, book.begin() + 68), "ToGoToGo") << destination;
        EXPECT_FALSE(host.Exists(plugin_shell::ScratchPathFor(destination))) << destination;
    }
}

}  // namespace
}  // namespace ebook::test
