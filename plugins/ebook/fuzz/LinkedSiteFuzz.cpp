// Four linked pages made of fuzz input, converted whole: only paths a link
// may open are ever opened, and every link of a book the engine made leads
// into its text or to one of the reader's own pages. A first page that is a
// Leafton database by its header is no page: it is copied byte for byte,
// links and all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConvertDocument.h"
#include "FuzzHost.h"
#include "LinkedPaths.h"
#include "TestHost.h"
#include "palmdb/ByteOrder.h"

namespace {

constexpr std::size_t kMaxSite = 64 * 1024;
constexpr char kSeparator[] = "\n--page--\n";

void Require(bool condition) {
    if (!condition) std::abort();
}

// Every link record's targets, against the length of the text.
void CheckLinkTargets(const ebook::test::Bytes& database) {
    using palmdb::GetU16BE;
    using palmdb::GetU32BE;
    Require(database.size() >= 86);
    const std::size_t records = GetU16BE(database.data() + 76);
    auto recordAt = [&](std::size_t i, std::size_t& size) {
        const std::size_t start = GetU32BE(database.data() + 78 + 8 * i);
        const std::size_t end = i + 1 < records ? GetU32BE(database.data() + 78 + 8 * (i + 1)) : database.size();
        Require(start <= end && end <= database.size());
        size = end - start;
        return database.data() + start;
    };
    std::size_t size = 0;
    const std::uint8_t* zero = recordAt(0, size);
    Require(size >= 56);
    const std::uint32_t textLength = GetU32BE(zero + 12);
    const std::size_t first = GetU16BE(zero + 24), count = GetU16BE(zero + 26);
    Require(first + count <= records);
    for (std::size_t r = first; r < first + count; ++r) {
        const std::uint8_t* record = recordAt(r, size);
        Require(size >= 8);
        const std::size_t n = GetU16BE(record + 4);
        Require(size == 8 + 8 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t target = GetU32BE(record + 8 + 4 * n + 4 * i);
            Require(target <= textLength || (target >> 24) == 0xFF);
        }
    }
}

bool IsLeaftonDatabase(const ebook::test::Bytes& file) {
    return file.size() >= 78 && std::memcmp(file.data() + 60, "ToGo", 4) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > kMaxSite) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const char* const kNames[] = {"index.htm", "a.htm", "b.htm", "sub\\c.htm"};
    ebook::test::TestHost host;
    std::size_t at = 0;
    for (const char* name : kNames) {
        const std::size_t end = std::min(input.find(kSeparator, at), input.size());
        host.PutFile(std::string("M:\\site\\") + name, ebook::test::Bytes(input.begin() + at, input.begin() + end));
        at = std::min(end + sizeof kSeparator - 1, input.size());
    }
    ebook::ConversionRequest request;
    request.host = &host.table();
    const char* source = "M:\\site\\index.htm";
    request.sourcePath = source;
    request.destinationPath = "mem:book.pdb";
    request.options.maxLinkDepth = (data[0] & 3) == 3 ? -1 : data[0] & 3;
    request.options.unresolvedLinkDetail = (data[0] >> 2) & 1;
    const int result = ebook::ConvertDocument(request, host.Environment());
    Require(host.openHandles == 0 && host.liveBlocks == 0);
    for (const std::string& path : host.openedPaths)
        Require(path == source || path.rfind("mem:", 0) == 0 || ebook::IsOpenableLinkedPath(path.c_str(), source));
    if (result != ebook::kEngineSuccess) return 0;
    const ebook::test::Bytes book = host.File("mem:book.pdb");
    if (IsLeaftonDatabase(host.File(source)))
        Require(book == host.File(source));
    else
        CheckLinkTargets(book);
    return 0;
}
