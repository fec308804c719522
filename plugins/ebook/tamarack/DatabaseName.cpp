/*
 * Picks the database name in order of preference: the name inside a source that is itself a
 * database of a known type, then the title, then the base name. Files are reached through the host
 * table and the title reader is passed in, so the choice can run against other hosts and readers.
 * The chosen name is cut to kMaxName characters.
 */
#include "DatabaseName.h"

#include <cstring>

#include "HostCalls.h"
#include "HtmlElements.h"
#include "palmdb/PdbHeader.h"

namespace tamarack {
namespace {

constexpr std::size_t kMaxName = ebook::kDatabaseNameSize - 1;

bool ReadDatabaseName(const ebook::HostIoTable& host, const char* path, std::string& name) {
    ebook::ScopedFile file(host, host.open(host.userData, path, ebook::kOpenRead));
    std::uint8_t header[palmdb::kHeaderSize];
    if (!file || !ebook::ReadAt(host, file.get(), 0, header, sizeof header)) return false;
    // The type code lies at offset 60 of the header. Without this test, the first bytes of an HTML
    // file would be taken for a name.
    std::uint32_t type = palmdb::GetU32BE(header + 60);
    if (type != palmdb::FourCC("TEXt") && type != palmdb::FourCC("ToGo")) return false;
    // The length is bounded because the name field may fill up without a terminating zero.
    name.assign(reinterpret_cast<const char*>(header), strnlen(reinterpret_cast<const char*>(header), kMaxName));
    return true;
}

}  // namespace

bool ReadHtmlTitle(const ebook::HostIoTable& host, const char* path, std::string& title) {
    char name[kMaxName + 1];
    if (!ebook::GetHtmlTitle(host, path, name, kMaxName)) return false;
    title = name;
    return true;
}

std::string ChooseDatabaseName(const ebook::HostIoTable& host, const char* sourcePath, const std::string& baseName,
                               TitleReader readTitle) {
    std::string name;
    if (ReadDatabaseName(host, sourcePath, name)) return name;
    std::string title;
    // A null reader, a failed read and an empty title all fall through to the base name.
    if (readTitle && readTitle(host, sourcePath, title) && !title.empty()) return title.substr(0, kMaxName);
    return baseName.substr(0, kMaxName);
}

}  // namespace tamarack
